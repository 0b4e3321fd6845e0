/*
 * Gives the update helper's message box caption and texts in English, German or French. Each
 * message is a Texts triple, and InLanguage picks one entry by the language name the caller passes
 * in.
 */
#include "support/HelperMessage.h"

namespace {

// One text in each of the game's languages.
struct Texts {
    // Each member points at a string literal; callers receive std::wstring copies built from it.
    const wchar_t* english;
    const wchar_t* german;
    const wchar_t* french;
};

// The text in the language of that name, in any case; any other language reads English.
std::wstring InLanguage(const Texts& texts, const std::wstring& name) {
    std::wstring lower;
    // Only A to Z are lowered, so "GERMAN" and "German" both match; an empty or unknown name, e.g.
    // "italian", falls to English.
    for (wchar_t c : name) lower += (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
    if (lower == L"german") return texts.german;
    if (lower == L"french") return texts.french;
    return texts.english;
}

// The English and German captions are the same text.
const Texts kCaption = {L"Ironvale 3: Emberfall \u2013 Update", L"Ironvale 3: Emberfall \u2013 Update",
                        L"Ironvale 3: Emberfall \u2013 Mise \u00e0 jour"};

// The text names no cause; it offers only a retry and an administrator account as ways forward.
const Texts kElevationFailed = {
    L"The update could not be started with administrator rights. Please try again. If this happens "
    L"again, sign in as an administrator and start the update there.",
    L"Das Update konnte nicht mit Administratorrechten gestartet werden. Bitte versuchen Sie es "
    L"erneut. Tritt der Fehler wieder auf, melden Sie sich als Administrator an und starten Sie "
    L"das Update dort.",
    L"La mise \u00e0 jour n'a pas pu \u00eatre lanc\u00e9e avec les droits d'administrateur. "
    L"Veuillez r\u00e9essayer. Si l'erreur se reproduit, ouvrez une session d'administrateur et "
    L"lancez-y la mise \u00e0 jour."};

// Sends the player back to the launcher rather than naming the refused options.
const Texts kRequestRefused = {
    L"The update was not started: the update helper was called with options it does not accept. "
    L"Please start the update from the launcher.",
    L"Das Update wurde nicht gestartet: Das Hilfsprogramm wurde mit Angaben aufgerufen, die es "
    L"nicht annimmt. Bitte starten Sie das Update aus dem Launcher.",
    L"La mise \u00e0 jour n'a pas \u00e9t\u00e9 lanc\u00e9e : l'assistant a \u00e9t\u00e9 appel\u00e9 "
    L"avec des options qu'il n'accepte pas. Veuillez lancer la mise \u00e0 jour depuis le lanceur."};

// The German and French texts name the localised Program Files folder, "Programme" and
// "Programmes".
const Texts kInstallationUnprotected = {
    L"The update was stopped: the game folder can be changed by accounts that are not administrators, "
    L"so an update with administrator rights could run what they put there. An administrator can limit "
    L"the folder's permissions to Administrators and SYSTEM (Properties, Security tab), or install the "
    L"game again under \"Program Files\".",
    L"Das Update wurde angehalten: Der Spielordner kann auch von Konten ge\u00e4ndert werden, die "
    L"keine Administratoren sind. Ein Update mit Administratorrechten k\u00f6nnte ausf\u00fchren, was "
    L"dort abgelegt wurde. Ein Administrator kann die Berechtigungen des Ordners auf Administratoren "
    L"und SYSTEM beschr\u00e4nken (Eigenschaften, Registerkarte Sicherheit) oder das Spiel unter "
    L"\"Programme\" neu installieren.",
    L"La mise \u00e0 jour a \u00e9t\u00e9 arr\u00eat\u00e9e : le dossier du jeu peut \u00eatre "
    L"modifi\u00e9 par des comptes qui ne sont pas administrateurs. Une mise \u00e0 jour avec les "
    L"droits d'administrateur pourrait ex\u00e9cuter ce qu'ils y ont plac\u00e9. Un administrateur peut "
    L"r\u00e9server les autorisations du dossier aux Administrateurs et \u00e0 SYSTEM (Propri\u00e9t\u00e9s, "
    L"onglet S\u00e9curit\u00e9) ou r\u00e9installer le jeu dans \"Programmes\"."};

}  // namespace

std::wstring HelperMessageCaption(const std::wstring& language) {
    return InLanguage(kCaption, language);
}

// The three cases each return a text; any other value, such as one cast from an integer, falls
// through the switch to the empty string below.
std::wstring HelperMessageText(HelperMessage message, const std::wstring& language) {
    switch (message) {
    case HelperMessage::ElevationFailed: return InLanguage(kElevationFailed, language);
    case HelperMessage::RequestRefused: return InLanguage(kRequestRefused, language);
    case HelperMessage::InstallationUnprotected: return InLanguage(kInstallationUnprotected, language);
    }
    return {};
}
