/*
 * Turns the loader's events into single escaped lines on the report's stream. The caller keeps one
 * PictureReport across loads: its flags hold back repeated lines, and its counters decide whether
 * a skipped file is named or only counted. A load reports its skipped files first, then the count
 * of unnamed ones, then its outcome, which may silence the loads after it.
 */
#include "pictures/picture_report.h"

namespace {

// The top two bits, the middle three and the low three give one digit each: 0x1B becomes \033. The
// array has no terminating zero, hence the explicit size.
void appendOctal(std::string* out, unsigned char byte) {
    const char digits[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                           static_cast<char>('0' + ((byte >> 3) & 7)),
                           static_cast<char>('0' + (byte & 7))};
    out->append(digits, sizeof digits);
}

// The length of the well-formed UTF-8 sequence of a printable character at text[at], or 0.
std::size_t printableSequence(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned codePoint = 0;
    // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end of a name cut off inside a
    // character.
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3Fu);
    }
    // Indexed by length: the smallest code point that needs that many bytes. E0 80 AF decodes to
    // 0x2F, below 0x800, and is refused as overlong.
    const unsigned shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < shortest[length] || codePoint > 0x10FFFF) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    // C1 controls: a terminal takes U+009B as the start of a command, as it does ESC [.
    if (codePoint <= 0x9F) return 0;
    return length;
}

// One whole line, program's name first.
void say(PictureReport* report, const std::string& line) {
    std::fprintf(report->stream, "%s: %s\n", report->program, line.c_str());
    std::fflush(report->stream);
}

}  // namespace

std::string printableName(const std::string& name) {
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7F) {
            // Doubled so that a backslash in the name cannot be mistaken for the start of an
            // escape.
            if (c == '\\') shown += '\\';
            shown += static_cast<char>(c);
            ++i;
        } else if (c == '\n') {
            shown += "\\n";
            ++i;
        } else if (c == '\r') {
            shown += "\\r";
            ++i;
        } else if (c == '\t') {
            shown += "\\t";
            ++i;
        } else if (const std::size_t length = c >= 0x80 ? printableSequence(name, i) : 0) {
            shown.append(name, i, length);
            i += length;
        } else {
            // Takes a single byte, so the scan picks up again at the very next one: C2 9B comes
            // out as \302\233.
            appendOctal(&shown, c);
            ++i;
        }
    }
    return shown;
}

// A quiet report neither spends the budget nor counts. Nothing here refills namesLeft, so the
// names are shared by all loads that use the same report.
void reportSkipped(PictureReport* report, const std::string& path, const std::string& why) {
    if (report->quiet) return;
    if (report->namesLeft > 0) {
        --report->namesLeft;
        say(report, "skipping " + printableName(path) + ": " + printableName(why));
    } else {
        ++report->unnamed;
    }
}

void reportUnnamedCount(PictureReport* report) {
    if (report->unnamed == 0) return;
    say(report, "skipped " + std::to_string(report->unnamed) +
                    (report->unnamed == 1 ? " more file without naming it"
                                          : " more files without naming them"));
    // Starts the next load's count from zero.
    report->unnamed = 0;
}

namespace {

std::string folderNamed(const std::string& folder, const std::string& why) {
    std::string named = printableName(folder);
    if (!why.empty()) named += " (" + printableName(why) + ")";
    return named;
}

}  // namespace

void reportNoneUsable(PictureReport* report, const std::string& folder, const std::string& why) {
    if (report->noneUsableSaid) return;
    report->noneUsableSaid = true;
    say(report, "no usable pictures in " + folderNamed(folder, why) + ": showing the carried ones");
}

void reportKeptPictures(PictureReport* report, const std::string& folder, const std::string& why) {
    if (!report->keptSaid) {
        report->keptSaid = true;
        say(report, "no usable pictures in " + folderNamed(folder, why) +
                        " now: keeping the pictures shown");
    }
    // Set on every call, but after the line above, which say writes regardless of quiet.
    report->quiet = true;
}

// Lets a later failure be announced again; noneUsableSaid, passedOverSaid and namesLeft keep their
// values.
void clearKept(PictureReport* report) {
    report->quiet = false;
    report->keptSaid = false;
}

void reportPassedOver(PictureReport* report, const std::string& folder, const char* why) {
    // While quiet, the flag stays unset, so the line can still be written by a later load.
    if (report->passedOverSaid || report->quiet) return;
    report->passedOverSaid = true;
    say(report, "not entering " + printableName(folder) + ": " + why);
}

void reportFeed(PictureReport* report, const std::string& address) {
    say(report, printableName(address) +
                    " is a feed, and feeds are not supported: showing the carried pictures");
}
