/*
 * Reads the reply code of an FTP answer's final line. It scans every line and keeps the latest one
 * that has three digits followed by a blank, a carriage return or nothing.
 */
#include "launcher/update/fetch/FtpTransport.h"

#include <cctype>

int FtpReplyCode(const std::string& response) {
    int code = 0;
    size_t start = 0;
    while (start < response.size()) {
        size_t end = response.find('\n', start);
        if (end == std::string::npos) end = response.size();
        const std::string line = response.substr(start, end - start);
        const bool digits = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                            std::isdigit(static_cast<unsigned char>(line[1])) &&
                            std::isdigit(static_cast<unsigned char>(line[2]));
        // A final line has a blank (or nothing) after its code; "550-" continues the answer.
        if (digits && (line.size() == 3 || line[3] == ' ' || line[3] == '\r'))
            code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        // Example: "550-Missing\r\n550 No such file\r\n" gives 550, while the line "550-Missing"
        // alone gives 0.
        start = end + 1;
    }
    return code;
}
