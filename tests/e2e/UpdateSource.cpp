// The publisher's side of an update, written with the same patch builder and file hash as the real tools.
#include "tests/e2e/UpdateSource.h"

#include <cctype>
#include <cstdio>

#include "launcher/update/list/PatchHash.h"
#include "launcher/update/list/PatchListText.h"
#include "patchkit/Sha256.h"
#include "tests/support/FileTree.h"

namespace {

// Each byte goes through unsigned char before tolower, because a byte above 0x7F held in a signed
// char would be negative, and tolower does not accept negative values. For example,
// "SKU_English_1.0.patchinfo" becomes "sku_english_1.0.patchinfo".
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Names in a list are ASCII; a name's "/" is a folder on the server's disk.
std::wstring WideName(const std::string& name) {
    std::wstring wide;
    // Each byte widens by value to one wchar_t, and "/" becomes a backslash. For example,
    // "data/a.bin" becomes L"data\\a.bin" joined under the target folder.
    for (char c : name) wide += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

uint32_t HashOf(const std::vector<uint8_t>& bytes) {
    return PatchFileHash(bytes.data(), bytes.size());
}

// The bytes a server holds for a file with this fault.
std::vector<uint8_t> ServedBytes(const std::vector<uint8_t>& bytes, FileFault fault) {
    // The copy starts as the publisher's bytes. None, WrongHash and MissingSignature leave them
    // unchanged, because those faults spoil only the list or the signature.
    std::vector<uint8_t> served = bytes;
    // The size is halved with integer division: 7 bytes are served as 3, 1 byte as 0, and an empty
    // file stays empty.
    if (fault == FileFault::ShortFile) served.resize(bytes.size() / 2);
    // The empty check keeps size()/2 from indexing an empty vector. XOR with a nonzero constant
    // always changes exactly one byte; for 5 bytes, index 2 changes.
    if (fault == FileFault::TamperedBytes && !served.empty()) served[served.size() / 2] ^= 0x5A;
    return served;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

// This exposes the private Bytes conversion to scenarios that build tree files from text.
std::vector<uint8_t> BytesOf(const std::string& text) {
    return Bytes(text);
}

UpdateSource::UpdateSource(const std::string& sku, const std::string& language, const std::string& version)
    : listName_(Lower(sku + "_" + language + "_" + version + ".patchinfo")),
      sku_(sku),
      version_(version),
      claimedLanguage_(language) {}

size_t UpdateSource::Add(Item item) {
    items_.push_back(std::move(item));
    // The index is the position in items_. That is both the list order and the number Store uses
    // for "patches\%08u.dat".
    return items_.size() - 1;
}

size_t UpdateSource::AddTreePatch(const std::string& name, const std::vector<TreeFile>& oldFiles,
                                  const std::vector<TreeFile>& newFiles, FileFault fault) {
    // The patch is built here, so the entry's size and hashes describe the patch bytes. A tree
    // patch has no target.
    return Add({OpPatch, name, "", BuildPatch(oldFiles, newFiles), fault, true});
}

size_t UpdateSource::AddFile(PatchOp op, const std::string& name, const std::vector<uint8_t>& bytes,
                             const std::string& target, FileFault fault) {
    return Add({op, name, target, bytes, fault, true});
}

size_t UpdateSource::AddLocal(PatchOp op, const std::string& name, const std::string& target) {
    // With downloaded set to false, Entry leaves size and hashes at PatchEntry's defaults, and
    // neither Publish nor Store writes a file for this entry.
    return Add({op, name, target, {}, FileFault::None, false});
}

// The size and hash fields describe the served bytes, except where the fault is a list that lies about
// them: a short file keeps the promised size and hash, a wrong hash is one off.
PatchEntry UpdateSource::Entry(const Item& item) const {
    PatchEntry entry;
    entry.op = item.op;
    entry.name = item.name;
    entry.target = item.target;
    if (!item.downloaded) return entry;
    const std::vector<uint8_t> described =
        item.fault == FileFault::TamperedBytes ? ServedBytes(item.bytes, item.fault) : item.bytes;
    entry.size = static_cast<int32_t>(described.size());
    entry.hash = HashOf(described);
    // Only this field is off by one; size and sha256 still match the bytes. For example, a hash of
    // 0x1000 is listed as 0x1001.
    if (item.fault == FileFault::WrongHash) entry.hash += 1;
    entry.sha256 = Sha256Hex(described.data(), described.size());
    return entry;
}

PatchList UpdateSource::List(const std::string& base) const {
    PatchList list;
    // The trailing "/" is appended here, so callers pass the base without it.
    list.baseUrl = base + "/";  // as the launcher reads line 1
    list.claims.sku = sku_;
    list.claims.language = claimedLanguage_;
    list.claims.fromVersion = version_;
    // The sequence claim is always present, with value 1 unless SetSequence changed it.
    list.claims.hasSequence = true;
    list.claims.sequence = sequence_;
    list.claims.expires = expires_;
    // Each mirror gets the same trailing "/" as the base.
    for (const std::string& mirror : mirrors_) list.claims.mirrors.push_back(mirror + "/");
    list.claims.toVersion = toVersion_;
    list.claims.notes = notes_;
    // Entries follow the order in which they were added, one per item, including local ones.
    for (const Item& item : items_) list.entries.push_back(Entry(item));
    return list;
}

std::string UpdateSource::ListText(const std::string& base) const {
    std::string text = WritePatchListText(List(base));
    // rfind finds the last "*", so resizing there drops the closing "*" line and everything after
    // it.
    if (listFault_ == ListFault::NoTerminator) text.resize(text.rfind('*'));
    return text;
}

bool UpdateSource::PublishItem(const std::wstring& folder, const Item& item) const {
    const std::wstring path = JoinPath(folder, WideName(item.name));
    // The served bytes carry any fault, but the signature below is computed over item.bytes. A
    // changed file therefore fails its signature check, while a short file fails its size check.
    if (!WriteBytes(path, ServedBytes(item.bytes, item.fault))) return false;
    // An unsigned update, or the MissingSignature fault, still counts as written even though there
    // is no ".sig" beside the file.
    if (!signer_ || item.fault == FileFault::MissingSignature) return true;
    // The publisher signs what it made; a tampered file no longer matches.
    return WriteBytes(path + L".sig", signer_(item.bytes));
}

bool UpdateSource::Publish(const std::wstring& folder, const std::string& base) const {
    // signedText is what the signature covers. Under NoTerminator, both the served and the signed
    // text lack the "*" line.
    const std::string signedText = ListText(base);
    std::string servedText = signedText;
    // The served text is rebuilt from List(base) with the extra entry, while the ".sig" is still
    // computed over signedText. The served list therefore no longer matches its signature.
    if (listFault_ == ListFault::TamperedAfterSigning) {
        PatchList tampered = List(base);
        tampered.entries.push_back(SmuggledEntry());
        servedText = WritePatchListText(tampered);
    }
    const std::wstring listPath = JoinPath(folder, WideName(listName_));
    // The list is written first. Any failed write returns false at once and leaves the earlier
    // files in place.
    if (!WriteBytes(listPath, servedText)) return false;
    if (signer_ && listFault_ != ListFault::MissingSignature &&
        !WriteBytes(listPath + L".sig", signer_(Bytes(signedText))))
        return false;
    for (const Item& item : items_)
        if (item.downloaded && !PublishItem(folder, item)) return false;
    return true;
}

PatchEntry UpdateSource::SmuggledEntry() {
    // Only op, name and size are set; every other field keeps PatchEntry's default.
    PatchEntry entry;
    entry.op = OpRun;
    entry.name = "smuggled.exe";
    entry.size = 4;
    return entry;
}

bool UpdateSource::Store(const std::wstring& folder, const std::string& listName) const {
    // The base ".." becomes the first line "../". Store signs exactly the text it writes, so the
    // list faults TamperedAfterSigning and MissingSignature have no effect here; NoTerminator
    // still applies through ListText.
    const std::string text = ListText("..");
    const std::wstring listPath = JoinPath(folder, WideName(listName));
    if (!WriteBytes(listPath, text)) return false;
    if (signer_ && !WriteBytes(listPath + L".sig", signer_(Bytes(text)))) return false;
    for (size_t index = 0; index < items_.size(); ++index) {
        const Item& item = items_[index];
        if (!item.downloaded) continue;
        wchar_t stored[32];
        // The number is the item's index among all items, including local ones, so numbers can
        // skip: if item 0 is local, the first stored file is "patches\00000001.dat". 32 characters
        // hold "patches\", up to ten digits, ".dat" and the terminator.
        std::swprintf(stored, 32, L"patches\\%08u.dat", static_cast<unsigned>(index));
        const std::wstring path = JoinPath(folder, stored);
        if (!WriteBytes(path, ServedBytes(item.bytes, item.fault))) return false;
        // This follows the same signature rule as PublishItem: the ".sig" covers the unspoiled
        // bytes, and MissingSignature leaves it out.
        if (signer_ && item.fault != FileFault::MissingSignature && !WriteBytes(path + L".sig", signer_(item.bytes)))
            return false;
    }
    return true;
}
