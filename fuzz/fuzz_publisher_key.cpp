// Any bytes as a "publisher.key" file: a file that reads as a key yields one whole DER sequence, and a DER
// file yields exactly its own bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "launcher/update/trust/PublisherKeyFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> der;
    const KeyFileForm form = ReadPublisherKeyFile(data, size, der);
    if (form == KeyFileForm::NotPublicKey) {
        FUZZ_CHECK(der.empty());
        return 0;
    }
    FUZZ_CHECK(IsOneDerSequence(der.data(), der.size()));
    if (form == KeyFileForm::Der) FUZZ_CHECK(der == std::vector<uint8_t>(data, data + size));
    return 0;
}
