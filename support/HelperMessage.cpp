#include "support/HelperMessage.h"

namespace {

enum Language { English, German, French };

Language LanguageOf(const std::wstring& name) {
    std::wstring lower;
    for (wchar_t c : name) lower += (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
    if (lower == L"german") return German;
    if (lower == L"french") return French;
    return English;
}

}  // namespace

std::wstring HelperMessageCaption(const std::wstring& language) {
    switch (LanguageOf(language)) {
    case German:
        return L"Ironvale 3: Emberfall \u2013 Update";
    case French:
        return L"Ironvale 3: Emberfall \u2013 Mise \u00e0 jour";
    default:
        return L"Ironvale 3: Emberfall \u2013 Update";
    }
}

std::wstring HelperMessageText(HelperMessage message, const std::wstring& language) {
    const Language in = LanguageOf(language);
    switch (message) {
    case HelperMessage::ElevationFailed:
        if (in == German)
            return L"Das Update konnte nicht mit Administratorrechten gestartet werden. Bitte versuchen Sie es "
                   L"erneut. Tritt der Fehler wieder auf, melden Sie sich als Administrator an und starten Sie "
                   L"das Update dort.";
        if (in == French)
            return L"La mise \u00e0 jour n'a pas pu \u00eatre lanc\u00e9e avec les droits d'administrateur. "
                   L"Veuillez r\u00e9essayer. Si l'erreur se reproduit, ouvrez une session d'administrateur et "
                   L"lancez-y la mise \u00e0 jour.";
        return L"The update could not be started with administrator rights. Please try again. If this happens "
               L"again, sign in as an administrator and start the update there.";
    case HelperMessage::RequestRefused:
        if (in == German)
            return L"Das Update wurde nicht gestartet: Das Hilfsprogramm wurde mit Angaben aufgerufen, die es "
                   L"nicht annimmt. Bitte starten Sie das Update aus dem Launcher.";
        if (in == French)
            return L"La mise \u00e0 jour n'a pas \u00e9t\u00e9 lanc\u00e9e : l'assistant a \u00e9t\u00e9 appel\u00e9 "
                   L"avec des options qu'il n'accepte pas. Veuillez lancer la mise \u00e0 jour depuis le lanceur.";
        return L"The update was not started: the update helper was called with options it does not accept. "
               L"Please start the update from the launcher.";
    }
    return {};
}
