/*
 * Each command first lets pending messages run, then looks at engine_busy: a busy engine makes it
 * queue its own command number and leave, so the dialogs open only when the engine is idle.
 * Otherwise a file name is asked for, a modal dialog takes the rest of the choices, and the result
 * goes to the game or to the file. Both hand the PDN header to the optional header memory along
 * with game.record, so the two are kept as a pair.
 */
#include "app/pdn_commands.h"

#include <QLineEdit>

#include "app/form_pdn.h"
#include "app/form_sav_pdn.h"
#include "app/translate.h"
#include "pdn/pdn_texts.h"
#include "pdn/pdn_writer.h"
#include "game/altai.h"
#include "game/mailbox.h"
#include "pdn/game_header.h"
#include "support/language.h"
#include "support/settings.h"

namespace text = altai::pdn_text;

void Lireunepartie1Click(altai::ALTAI& game, QWidget* parent, altai::GameHeaderMemory* headers) {
  game.pump_messages();
  if (game.engine_busy != 0) {
    game.defer(altai::kCmdLoadPdn);
    game.ponder_active = 0;  // the game changes: the pondering does not apply
    return;
  }
  altai::GameView& v = game.ui();
  std::string name;
  if (!v.ask_open_file(altai::TranslateString(text::kOpenTitle),
                       altai::TranslateString(text::kOpenFilter), name))
    return;
  TForm_PDN picker(game, parent);
  // A result of 0 ends the command before the picker is shown, with the current game untouched.
  if (picker.Lire_fichier(name) == 0) {
    v.message_box(text::kCaption, text::kReadError, altai::MessageIcon::Error);
    return;
  }
  picker.setWindowTitle(tr_altai(text::kPickerCaptionFile) + QString::fromStdString(name));
  picker.exec();
  // A game previewed and left loaded counts as loaded too.
  if (headers != nullptr && picker.picker().loaded() != nullptr)
    headers->loaded(*picker.picker().loaded(), game.record);
}

void Sauverlapartie2Click(altai::ALTAI& game, QWidget* parent, altai::GameHeaderMemory* headers) {
  game.pump_messages();
  if (game.engine_busy != 0) {
    game.defer(altai::kCmdSavePdn);
    return;
  }
  const altai::PdnSettings last = altai::read_pdn_settings();
  // The name goes in as the proposed file and comes back as the chosen one, which is then both
  // stored and written to.
  std::string name = last.dernier_fichier;
  if (!game.ui().ask_save_file(text::kSaveTitle, text::kSaveFilter, "PDN", name)) return;

  TFormSav_PDN_ dialog(parent);
  dialog.SetDialogMode(1);
  dialog.Edit_evenement->setText(QString::fromStdString(last.evenement));
  dialog.Edit_site->setText(QString::fromStdString(last.site));
  // Cancelling here leaves the settings, the header memory and the file as they were, even though
  // a name was already chosen.
  if (dialog.exec() != QDialog::Accepted) return;

  // The settings first: they stay written even when the game cannot be.
  const altai::PdnHeader header = dialog.header();
  altai::write_pdn_settings(header.event, header.date, header.site, name);
  if (headers != nullptr) headers->used(header, game.record);
  altai::WritePdnGame(game, name, header);
}
