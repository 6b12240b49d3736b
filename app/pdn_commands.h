// The two PDN commands of the main window's "Fichier" menu, which it calls
// from its menu items and from the dispatcher (deferred commands 22 and 23).
// The file dialogs and the messages go through the game object's view.
#pragma once

class QWidget;

namespace altai {
class ALTAI;
class GameHeaderMemory;
}

// "Charger une partie en PDN": while the engine ponders, deferred (22) with
// its pondering forgotten; otherwise a PDN file is asked for, scanned, and
// its games offered in the picker (owned by parent) until Valider or Annuler.
// headers, when given, keeps the header of the game left loaded.
void Lireunepartie1Click(altai::ALTAI& game, QWidget* parent,
                         altai::GameHeaderMemory* headers = nullptr);

// "Sauvegarder la partie en PDN": while the engine ponders, deferred (23);
// otherwise a file is asked for (the last one as the first choice), the
// header dialog shown, and on Valider the "PDN" settings written and the
// whole game appended to the file; headers, when given, keeps that header.
void Sauverlapartie2Click(altai::ALTAI& game, QWidget* parent,
                          altai::GameHeaderMemory* headers = nullptr);
