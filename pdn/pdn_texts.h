// The French texts of the PDN writer, reader and picker, in one place. Those
// the window shows translated go through TranslateString where they are
// used; the others are shown as they stand.
#pragma once

namespace altai::pdn_text {

// Caption of the PDN message boxes.
inline constexpr char kCaption[] = "ALTAI";

// Writer.
inline constexpr char kWriteOpenFailed[] = "Pb d'ouverture du fichier PDN en écriture : ";
inline constexpr char kWriteNoMemory[] = "Pb d'allocation de la liste de coups PDN";
// A write that fails part-way (disk full): the file is put back as it was.
inline constexpr char kWriteFailed[] = "Pb d'écriture du fichier PDN : ";

// Reader.
inline constexpr char kOpenFailed[] = "Pb d'ouverture du fichier ";  // translated when scanning
inline constexpr char kReadError[] =
    "Erreur de lecture de ce fichier PDN, Veuillez vérifier son format\nexemple [GameType \"20\"]";
inline constexpr char kMoveNotInList[] =
    "Pb PDN : coup recu pas dans la liste\nVoir le fichier PDN.log";
inline constexpr char kLoadFailed[] = "Pb de chargement de la partie PDN";
// A game of more than 300 moves: the record holds its first 300.
inline constexpr char kTooLong[] =
    "Partie PDN de plus de 300 coups : seuls les 300 premiers coups sont chargés";
inline constexpr char kLogName[] = "PDN.log";

// Picker (all translated).
inline constexpr char kGamesFound[] = " partie(s) trouvée(s)";
inline constexpr char kPickerCaption[] = "Lecture fichier PDN";
inline constexpr char kPickerCaptionFile[] = "Lecture du fichier PDN : ";
inline constexpr char kOpenTitle[] = "Lire une partie PDN";
inline constexpr char kOpenFilter[] = "Partie(s) PDN (*.PDN)|*.PDN";
inline constexpr char kOpenDialogFailed[] = "Erreur en création dialogue ouverture de fichier pdn";
inline constexpr const char* kColumnTitles[5] = {"Evénement", "Date", "Blancs", "Noirs",
                                                 "Résultat"};
inline constexpr const char* kSortTexts[6] = {"Ordre fichier PDN", "Evénement", "Date",
                                              "Joueur Blanc", "Joueur Noir", "Résultat"};

// The extraction tool's status texts.
inline constexpr char kExtractReading[] = "Lecture fichier";
inline constexpr char kExtractScanError[] = "Erreur lire_fichier";
inline constexpr char kExtractWriting[] = "Début Génération";

// Header dialog and save command.
inline constexpr char kSaveTitle[] = "Sauver la partie sous format PDN";
inline constexpr char kSaveFilter[] = "Partie PDN (*.PDN)|*.PDN";
inline constexpr char kSaveDialogCaption[] = "Sauvegarde de partie PDN";  // translated

}  // namespace altai::pdn_text
