/*
 * Names every string-table label twice: once as a char constant in namespace label, which code
 * passes when it asks for a text, and once as an entry of kTextLabels, which says whether the text
 * is shown plainly or used as a format, and which values a format receives. The constants are
 * C++17 inline variables, so each has one address in every translation unit that includes the
 * header, and the table's name pointers point at those same arrays. A new label needs both a
 * constant and a table entry, placed in the matching group.
 */
#pragma once
// Every label of the launcher's string tables, named once: the code asks for texts by these names, and the
// string-table test checks each language against kTextLabels, with the conversions each format takes.
// Labels are looked up without regard to ASCII letter case. Header-only, platform-free.

namespace label {

// captions and start-up messages
inline constexpr char kLauncherCaption[] = "Launcher:Caption";
// A different label from the one below. The two names differ by more than letter case, so the
// case-blind lookup keeps them apart.
inline constexpr char kLauncherErrorCaption[] = "Launcher:ErrorCaption";
// The doubled "Launcher" is part of the label itself. Lookups go by this string, not by the
// constant's name.
inline constexpr char kLauncherLauncherErrorCaption[] = "Launcher:LauncherErrorCaption";
inline constexpr char kLauncherInvalidOS[] = "Launcher:InvalidOS";
// Its table entry is a format with no conversions. Callers supply no values, so the string-table
// test accepts no conversion in any language's text for it.
inline constexpr char kLauncherNoBaseGame[] = "Launcher:NoBaseGame";
// The PatchGet prefix belongs to the label, not to the group. The groups here follow where a text
// is used.
inline constexpr char kPatchGetInstallProblem[] = "PatchGet:InstallProblem";
// The label keeps the underscore that the constant's name drops. Its entry takes one text value.
inline constexpr char kLauncherCantFindVersionNInstallPatches[] = "Launcher:CantFindVersionN_InstallPatches";
inline constexpr char kLauncherCantStartGame[] = "Launcher:CantStartGame";
// main window
inline constexpr char kLauncherPlay[] = "Launcher:Play";
inline constexpr char kLauncherCheckForUpdates[] = "Launcher:CheckForUpdates";
inline constexpr char kLauncherReadme[] = "Launcher:Readme";
inline constexpr char kLauncherWebsite[] = "Launcher:Website";
inline constexpr char kLauncherQuit[] = "Launcher:Quit";
inline constexpr char kLauncherTechnicalSupport[] = "Launcher:TechnicalSupport";
inline constexpr char kLauncherSelectLanguage[] = "Launcher:SelectLanguage";
inline constexpr char kLauncherReplayBrowser[] = "Launcher:ReplayBrowser";
inline constexpr char kLauncherUninstall[] = "Launcher:Uninstall";
// The label ends in "URL" while the constant's name ends in "Url". Only the string is looked up.
inline constexpr char kLauncherUrl[] = "Launcher:URL";
// language dialog; its caption label is the language button's label in other letter case
inline constexpr char kLanguageDialogText[] = "LAUNCHER:SELECTLANGUAGETEXT";
// Under the case-blind lookup this is the same label as kLauncherSelectLanguage. Both resolve to
// one string-table entry, so the button and the dialog caption show one text.
inline constexpr char kLanguageDialogCaption[] = "LAUNCHER:SelectLanguage";
inline constexpr char kLauncherOk[] = "Launcher:OK";
inline constexpr char kLauncherCancel[] = "Launcher:Cancel";
// The language part after the colon is lower case. The case makes no difference to the lookup.
inline constexpr char kLanguageNameEnglish[] = "LanguageName:english";
inline constexpr char kLanguageNameGerman[] = "LanguageName:german";
inline constexpr char kLanguageNameFrench[] = "LanguageName:french";
// update windows and messages
inline constexpr char kPatchGetConnecting[] = "PatchGet:Connecting";
// Its entry takes two signed values, in that order.
inline constexpr char kPatchGetFileCaption[] = "PatchGet:FileCaption";
// Its entry takes two text values. Any numbers in them reach the text already written out as
// strings.
inline constexpr char kPatchGetBytesRead[] = "PatchGet:BytesRead";
// Its entry takes two unsigned values, in that order.
inline constexpr char kPatchGetTimeRemaining[] = "PatchGet:TimeRemaining";
// Its entry takes a single unsigned value.
inline constexpr char kPatchGetRetryingIn[] = "PatchGet:RetryingIn";
inline constexpr char kPatchGetSpeed[] = "PatchGet:Speed";
// Its entry takes two texts. The next label is its form with one text.
inline constexpr char kPatchGetUpdateOffer[] = "PatchGet:UpdateOffer";
inline constexpr char kPatchGetUpdateOfferNoVersion[] = "PatchGet:UpdateOfferNoVersion";
inline constexpr char kPatchGetUpdateNotes[] = "PatchGet:UpdateNotes";
inline constexpr char kPatchGetNotEnoughDiskSpace[] = "PatchGet:NotEnoughDiskSpace";
inline constexpr char kPatchGetUpdateStoppedAt[] = "PatchGet:UpdateStoppedAt";
inline constexpr char kPatchGetNoPatchesAvailable[] = "PatchGet:NoPatchesAvailable";
// A label with its own FtpError prefix. It is a plain text with no conversions.
inline constexpr char kFtpErrorCouldNotConnect[] = "FtpError:CouldNotConnect";
inline constexpr char kLauncherInternalErrorPatchUnavailable[] = "Launcher:InternalErrorPatchUnavailable";
inline constexpr char kPatchGetAdministratorRightsRequired[] = "PatchGet:AdministratorRightsRequired";
inline constexpr char kLauncherPatchDownloadFailed[] = "Launcher:PatchDownloadFailed";
inline constexpr char kLauncherPatchSuccessful[] = "Launcher:PatchSuccessful";
inline constexpr char kLauncherSysRestart[] = "Launcher:SysRestart";
inline constexpr char kLauncherMustRestart[] = "Launcher:MustRestart";
inline constexpr char kLauncherInterruptedUpdateUndone[] = "Launcher:InterruptedUpdateUndone";
inline constexpr char kLauncherInterruptedUpdateUnresolved[] = "Launcher:InterruptedUpdateUnresolved";
inline constexpr char kLauncherVerifyNoManifest[] = "Launcher:VerifyNoManifest";
inline constexpr char kLauncherVerifyManifestRefused[] = "Launcher:VerifyManifestRefused";
inline constexpr char kLauncherVerifyAllFine[] = "Launcher:VerifyAllFine";
// Its entry is "us": an unsigned value first, then a text. A translation must keep the conversions
// in that order, because callers supply the values in that order.
inline constexpr char kLauncherVerifyDamaged[] = "Launcher:VerifyDamaged";
inline constexpr char kLauncherRepairDone[] = "Launcher:RepairDone";
inline constexpr char kLauncherRepairFailed[] = "Launcher:RepairFailed";
inline constexpr char kLauncherVerifyOffer[] = "Launcher:VerifyOffer";
inline constexpr char kLauncherRepairAfterInterruptedUpdate[] = "Launcher:RepairAfterInterruptedUpdate";
inline constexpr char kPatchGetPatchError[] = "PatchGet:PatchError";
inline constexpr char kLauncherRunOnceError[] = "Launcher:RunOnceError";
inline constexpr char kLauncherMissingFile[] = "Launcher:MissingFile";
inline constexpr char kLauncherBadLibrary[] = "Launcher:BadLibrary";
inline constexpr char kPatchGetPublisherKeyNotUsable[] = "PatchGet:PublisherKeyNotUsable";
inline constexpr char kPatchGetUpdateNotForThisInstallation[] = "PatchGet:UpdateNotForThisInstallation";
inline constexpr char kPatchGetUpdateFileNotForThisInstallation[] = "PatchGet:UpdateFileNotForThisInstallation";
inline constexpr char kPatchGetUpdateFileMissing[] = "PatchGet:UpdateFileMissing";
inline constexpr char kPatchGetUpdateSignatureMissing[] = "PatchGet:UpdateSignatureMissing";
inline constexpr char kPatchGetUpdateSignatureInvalid[] = "PatchGet:UpdateSignatureInvalid";
inline constexpr char kPatchGetUpdateExpired[] = "PatchGet:UpdateExpired";
inline constexpr char kPatchGetUpdateForOtherInstallation[] = "PatchGet:UpdateForOtherInstallation";
inline constexpr char kPatchGetUpdateOlderThanInstalled[] = "PatchGet:UpdateOlderThanInstalled";
inline constexpr char kPatchGetUpdateFileSignatureMissing[] = "PatchGet:UpdateFileSignatureMissing";
inline constexpr char kPatchGetOldFileDiffers[] = "PatchGet:OldFileDiffers";
inline constexpr char kPatchGetPatchErrorDetail[] = "PatchGet:PatchErrorDetail";
inline constexpr char kPatchGetUpdateLeftVersion[] = "PatchGet:UpdateLeftVersion";
inline constexpr char kPatchGetUpdateAlreadyTried[] = "PatchGet:UpdateAlreadyTried";
inline constexpr char kPatchGetCopyTargetRefused[] = "PatchGet:CopyTargetRefused";
// replay browser
inline constexpr char kReplayBrowserTitlebar[] = "REPLAYBROWSER:TITLEBAR";
inline constexpr char kReplayBrowserNamecolumn[] = "REPLAYBROWSER:NAMECOLUMN";
inline constexpr char kReplayBrowserVersioncolumn[] = "REPLAYBROWSER:VERSIONCOLUMN";
inline constexpr char kReplayBrowserDatecolumn[] = "REPLAYBROWSER:DATECOLUMN";
inline constexpr char kReplayBrowserMatchinfo[] = "REPLAYBROWSER:MATCHINFO";
inline constexpr char kReplayBrowserMap[] = "REPLAYBROWSER:MAP";
inline constexpr char kReplayBrowserNumplayers[] = "REPLAYBROWSER:NUMPLAYERS";
inline constexpr char kReplayBrowserDescription[] = "REPLAYBROWSER:DESCRIPTION";
inline constexpr char kReplayBrowserWatchreplay[] = "REPLAYBROWSER:WATCHREPLAY";
// A separate label from kLauncherCancel, so each has its own entry and text.
inline constexpr char kDialogCancel[] = "Dialog:Cancel";

}  // namespace label

// How the launcher uses a text: shown as it stands (no percent sign may be in it), or as a format whose
// conversions its callers supply in this order (s text, u unsigned, d signed).
struct TextLabel {
    // One of the label constants above, which are arrays that live for the whole program. The
    // table never owns the text.
    const char* name;
    // False for a text shown as it stands. Such a text holds no percent sign, and its conversions
    // string is empty.
    bool format;
    // One letter per conversion, in the order callers pass the values. For example "us" means one
    // unsigned value and then one text, and "" means none.
    const char* conversions;
};

// Holds one entry for each constant in namespace label, in the same order and grouping. The
// string-table test walks this array, so a label missing from it is never checked.
inline constexpr TextLabel kTextLabels[] = {
    {label::kLauncherCaption, false, ""},
    {label::kLauncherErrorCaption, false, ""},
    {label::kLauncherLauncherErrorCaption, false, ""},
    {label::kLauncherInvalidOS, false, ""},
    {label::kLauncherNoBaseGame, true, ""},
    {label::kPatchGetInstallProblem, false, ""},
    {label::kLauncherCantFindVersionNInstallPatches, true, "s"},
    {label::kLauncherCantStartGame, true, "s"},
    {label::kLauncherPlay, false, ""},
    {label::kLauncherCheckForUpdates, false, ""},
    {label::kLauncherReadme, false, ""},
    {label::kLauncherWebsite, false, ""},
    {label::kLauncherQuit, false, ""},
    {label::kLauncherTechnicalSupport, false, ""},
    {label::kLauncherSelectLanguage, false, ""},
    {label::kLauncherReplayBrowser, false, ""},
    {label::kLauncherUninstall, false, ""},
    {label::kLauncherUrl, false, ""},
    {label::kLanguageDialogText, false, ""},
    {label::kLanguageDialogCaption, false, ""},
    {label::kLauncherOk, false, ""},
    {label::kLauncherCancel, false, ""},
    {label::kLanguageNameEnglish, false, ""},
    {label::kLanguageNameGerman, false, ""},
    {label::kLanguageNameFrench, false, ""},
    {label::kPatchGetConnecting, false, ""},
    {label::kPatchGetFileCaption, true, "dd"},
    {label::kPatchGetBytesRead, true, "ss"},
    {label::kPatchGetTimeRemaining, true, "uu"},
    {label::kPatchGetRetryingIn, true, "u"},
    {label::kPatchGetSpeed, true, "s"},
    {label::kPatchGetUpdateOffer, true, "ss"},
    {label::kPatchGetUpdateOfferNoVersion, true, "s"},
    {label::kPatchGetUpdateNotes, false, ""},
    {label::kPatchGetNotEnoughDiskSpace, true, "ss"},
    {label::kPatchGetUpdateStoppedAt, true, "s"},
    {label::kPatchGetNoPatchesAvailable, false, ""},
    {label::kFtpErrorCouldNotConnect, false, ""},
    {label::kLauncherInternalErrorPatchUnavailable, false, ""},
    {label::kPatchGetAdministratorRightsRequired, false, ""},
    {label::kLauncherPatchDownloadFailed, false, ""},
    {label::kLauncherPatchSuccessful, false, ""},
    {label::kLauncherSysRestart, false, ""},
    {label::kLauncherMustRestart, false, ""},
    {label::kLauncherInterruptedUpdateUndone, false, ""},
    {label::kLauncherInterruptedUpdateUnresolved, false, ""},
    {label::kLauncherVerifyNoManifest, false, ""},
    {label::kLauncherVerifyManifestRefused, false, ""},
    {label::kLauncherVerifyAllFine, false, ""},
    {label::kLauncherVerifyDamaged, true, "us"},
    {label::kLauncherRepairDone, false, ""},
    {label::kLauncherRepairFailed, false, ""},
    {label::kLauncherVerifyOffer, false, ""},
    {label::kLauncherRepairAfterInterruptedUpdate, false, ""},
    {label::kPatchGetPatchError, false, ""},
    {label::kLauncherRunOnceError, true, "s"},
    {label::kLauncherMissingFile, true, "s"},
    {label::kLauncherBadLibrary, false, ""},
    {label::kPatchGetPublisherKeyNotUsable, false, ""},
    {label::kPatchGetUpdateNotForThisInstallation, false, ""},
    {label::kPatchGetUpdateFileNotForThisInstallation, true, "s"},
    {label::kPatchGetUpdateFileMissing, true, "s"},
    {label::kPatchGetUpdateSignatureMissing, false, ""},
    {label::kPatchGetUpdateSignatureInvalid, false, ""},
    {label::kPatchGetUpdateExpired, false, ""},
    {label::kPatchGetUpdateForOtherInstallation, false, ""},
    {label::kPatchGetUpdateOlderThanInstalled, false, ""},
    {label::kPatchGetUpdateFileSignatureMissing, true, "s"},
    {label::kPatchGetOldFileDiffers, true, "s"},
    {label::kPatchGetPatchErrorDetail, true, "s"},
    {label::kPatchGetUpdateLeftVersion, true, "s"},
    {label::kPatchGetUpdateAlreadyTried, true, "s"},
    {label::kPatchGetCopyTargetRefused, true, "s"},
    {label::kReplayBrowserTitlebar, false, ""},
    {label::kReplayBrowserNamecolumn, false, ""},
    {label::kReplayBrowserVersioncolumn, false, ""},
    {label::kReplayBrowserDatecolumn, false, ""},
    {label::kReplayBrowserMatchinfo, false, ""},
    {label::kReplayBrowserMap, false, ""},
    {label::kReplayBrowserNumplayers, false, ""},
    {label::kReplayBrowserDescription, false, ""},
    {label::kReplayBrowserWatchreplay, false, ""},
    {label::kDialogCancel, false, ""},
};
