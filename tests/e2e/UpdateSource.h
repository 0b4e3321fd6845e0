#pragma once
// An update laid out in a folder the way a publisher puts it on a server: the patch list named for the
// installed product ("ivl3ep1_english_1.0.patchinfo"), the files the list names beside it and, when the
// update is signed, a ".sig" file beside each of them. The same update can instead be stored the way the
// download leaves it ("patches\%08i.dat" beside the list), for the local "-applyPatch" procedure.
// A fault spoils one file or the list on purpose, so that a scenario sees the launcher refuse it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/update/list/PatchList.h"
#include "patchkit/PatchFormat.h"

// What is wrong with one published file.
enum class FileFault {
    None,
    WrongHash,         // the list gives a hash the file does not have
    ShortFile,         // the server holds half the bytes that the list's size promises
    TamperedBytes,     // changed after it was signed; the list's size and hash describe the changed bytes
    MissingSignature,  // no ".sig" beside it
};

// What is wrong with the list itself.
enum class ListFault {
    None,
    NoTerminator,          // the closing "*" line is missing
    TamperedAfterSigning,  // an entry was added after the list was signed
    MissingSignature,
};

// The detached signature of some bytes, most significant byte first.
using UpdateSigner = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>;

class UpdateSource {
public:
    // The list's file name for the installed product, letter case as the launcher asks for it.
    UpdateSource(const std::string& sku, const std::string& language, const std::string& version);

    // Entries in list order; each returns its index in the list.
    // A "patch" entry: one patch file that turns the old files into the new ones.
    size_t AddTreePatch(const std::string& name, const std::vector<TreeFile>& oldFiles,
                        const std::vector<TreeFile>& newFiles, FileFault fault = FileFault::None);
    // An entry whose file is downloaded ("run", "run_reboot", "copy", "patch", "local_copy_sku").
    size_t AddFile(PatchOp op, const std::string& name, const std::vector<uint8_t>& bytes,
                   const std::string& target = "", FileFault fault = FileFault::None);
    // An entry without a download ("local_copy", "patch_self"): size 0, hash 0.
    size_t AddLocal(PatchOp op, const std::string& name, const std::string& target = "");
    // Tamper after signing is only a fault of a signed list: the entry it adds.
    void SetListFault(ListFault fault) { listFault_ = fault; }
    void SignWith(UpdateSigner signer) { signer_ = std::move(signer); }
    // The list's claims (see launcher/update/list/PatchListText.h) name the product, language and version it was
    // made with, sequence 1 and an expiry date far ahead; a scenario may claim otherwise.
    void SetClaimedLanguage(const std::string& language) { claimedLanguage_ = language; }
    void SetSequence(uint32_t sequence) { sequence_ = sequence; }
    void SetExpires(uint32_t yyyymmdd) { expires_ = yyyymmdd; }
    // A further base of the same files ("@mirror"), tried in the order added after the list's first line.
    void AddMirror(const std::string& base) { mirrors_.push_back(base); }
    // "@to": the version the list leaves, whose manifest the launcher fetches whole files through.
    void SetToVersion(const std::string& version) { toVersion_ = version; }
    // "@notes": a line of what the update brings, for players of that language (UTF-8).
    void AddNote(const std::string& language, const std::string& line) { notes_.push_back({language, line}); }

    // The list's file name.
    const std::string& ListName() const { return listName_; }
    // The list text with this first line (the base location of the files).
    std::string ListText(const std::string& base) const;

    // Writes the list and the files (and signatures) into the folder, as a server serves them.
    bool Publish(const std::wstring& folder, const std::string& base) const;
    // Writes the list under the given name and each downloaded file as "patches\%08i.dat" into the folder,
    // as the download stores them; a signed update has each signature beside its file, as the download
    // leaves them.
    bool Store(const std::wstring& folder, const std::string& listName) const;

    // The entry that a list tampered after signing gains: a program to run.
    static PatchEntry SmuggledEntry();

private:
    struct Item {
        PatchOp op;
        std::string name;
        std::string target;
        std::vector<uint8_t> bytes;  // what the publisher made (and signed)
        FileFault fault;
        bool downloaded;
    };
    size_t Add(Item item);
    PatchEntry Entry(const Item& item) const;
    // The list as the publisher writes it, with this first line.
    PatchList List(const std::string& base) const;
    bool PublishItem(const std::wstring& folder, const Item& item) const;

    std::string listName_;
    std::string sku_;
    std::string version_;
    std::string claimedLanguage_;
    uint32_t sequence_ = 1;
    uint32_t expires_ = 29991231;
    std::vector<std::string> mirrors_;
    std::string toVersion_;
    std::vector<ReleaseNoteLine> notes_;
    std::vector<Item> items_;
    ListFault listFault_ = ListFault::None;
    UpdateSigner signer_;
};

// Text bytes of a file in a tree.
std::vector<uint8_t> BytesOf(const std::string& text);
