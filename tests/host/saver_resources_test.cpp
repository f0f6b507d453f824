// The resources that the system and the configuration mode read from the built .scr: dialog
// template 104 word for word, the description string, the icon group and the version resource.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One control of the template, with its fields in the order the resource stores them. The text
// stays empty when the control's title is absent or is an ordinal.
struct DialogItem {
    std::uint32_t style = 0;
    std::uint32_t extendedStyle = 0;
    short x = 0, y = 0, width = 0, height = 0;
    std::uint16_t id = 0;
    std::uint16_t classOrdinal = 0;  // 0 when the class is named by a string
    std::string text;
};

// The header of the template and its controls. The point size and typeface are stored only when
// the style has DS_SETFONT and otherwise keep their defaults here.
struct DialogTemplate {
    std::uint32_t style = 0;
    std::uint32_t extendedStyle = 0;
    short x = 0, y = 0, width = 0, height = 0;
    bool hasMenu = false, hasClass = false;
    std::string title;
    std::uint16_t pointSize = 0;
    std::string typeface;
    std::vector<DialogItem> items;
};

// Reads the words of a DLGTEMPLATE (not the EX form) and its items.
class TemplateReader {
public:
    TemplateReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Once a read has run past the end this stays false, so a single check after many reads covers
    // them all.
    bool ok() const { return ok_; }

    // The other readers all take their data through here, which makes this the one bounds check. A
    // read past the end returns 0 and leaves the offset where it was: in 5 bytes the words at 0
    // and 2 can be read, the one at 4 fails because 4 + 2 > 5.
    std::uint16_t word() {
        std::uint16_t value = 0;
        if (offset_ + 2 > size_) {
            ok_ = false;
            return 0;
        }
        // Copied instead of read through a cast pointer, because the bytes come with no promise of
        // alignment for a 16-bit value.
        std::memcpy(&value, data_ + offset_, 2);
        offset_ += 2;
        return value;
    }
    std::uint32_t dword() {
        // The low word is stored first, so it must be read in a statement of its own: the two
        // operands of | may be evaluated in either order. The words 0x00C0 and 0x80C8 give
        // 0x80C800C0.
        const std::uint32_t low = word();
        return low | static_cast<std::uint32_t>(word()) << 16;
    }
    // Coordinates are signed, so the word 0xFFFF becomes -1.
    short shortValue() { return static_cast<short>(word()); }

    // The strings here are plain ASCII, so each UTF-16 unit is kept as one byte.
    std::string text() {
        std::string result;
        // The terminating zero is consumed too, which leaves the offset at the next field. A
        // string without a terminator also ends the loop, since a failed read returns 0 and clears
        // ok_.
        for (std::uint16_t unit = word(); ok_ && unit != 0; unit = word()) {
            result += static_cast<char>(unit);
        }
        return result;
    }
    // A name that is either absent (0), an ordinal (0xFFFF, n) or a string.
    bool nameOrOrdinal(std::uint16_t& ordinal, std::string& name) {
        // The name is written only in the string case, so a caller's string keeps its old content
        // when the field is absent or an ordinal.
        ordinal = 0;
        // Only a look ahead: when the field is a string, this unit is its first character and
        // text() has to read it again.
        const std::uint16_t first = peek();
        if (first == 0) {
            word();
            return false;
        }
        if (first == 0xFFFF) {
            word();
            ordinal = word();
            return true;
        }
        name = text();
        return true;
    }
    // Rounds up to a multiple of 4 counted from the start of the template: 34 becomes 36, and 36
    // stays. The result may lie past the end, which the next word() then reports.
    void alignToDword() { offset_ = (offset_ + 3) & ~static_cast<std::size_t>(3); }

private:
    // Puts back the offset but not ok_, so looking past the end counts as a failed read as well.
    std::uint16_t peek() {
        const std::size_t saved = offset_;
        const std::uint16_t value = word();
        offset_ = saved;
        return value;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

// Decodes a whole template in storage order; since the reader only moves forward, no read can be
// left out or swapped. A template that is too short adds a non-fatal test failure and still
// returns what was read, so callers go on to compare a partly filled result.
DialogTemplate readTemplate(const void* data, std::size_t size) {
    TemplateReader reader(static_cast<const std::uint8_t*>(data), size);
    DialogTemplate dialog;
    dialog.style = reader.dword();
    dialog.extendedStyle = reader.dword();
    const std::uint16_t count = reader.word();
    dialog.x = reader.shortValue();
    dialog.y = reader.shortValue();
    dialog.width = reader.shortValue();
    dialog.height = reader.shortValue();
    std::uint16_t ordinal = 0;
    std::string name;
    dialog.hasMenu = reader.nameOrOrdinal(ordinal, name);
    dialog.hasClass = reader.nameOrOrdinal(ordinal, name);
    dialog.title = reader.text();
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = reader.word();
        dialog.typeface = reader.text();
    }
    // The count comes from the data itself, so the loop also stops at the first failed read;
    // otherwise a large count in a cut-off template would append many empty items.
    for (std::uint16_t i = 0; i < count && reader.ok(); ++i) {
        // Each item starts on a 4-byte boundary, while the strings before it can end on any word.
        // Without this step, a header or item ending at offset 34 would have the next style read
        // two bytes early.
        reader.alignToDword();
        DialogItem item;
        item.style = reader.dword();
        item.extendedStyle = reader.dword();
        item.x = reader.shortValue();
        item.y = reader.shortValue();
        item.width = reader.shortValue();
        item.height = reader.shortValue();
        item.id = reader.word();
        std::string className;
        reader.nameOrOrdinal(item.classOrdinal, className);
        std::uint16_t textOrdinal = 0;
        reader.nameOrOrdinal(textOrdinal, item.text);
        const std::uint16_t extraBytes = reader.word();
        for (std::uint16_t skipped = 0; skipped < extraBytes; skipped += 2) reader.word();
        dialog.items.push_back(item);
    }
    EXPECT_TRUE(reader.ok()) << "the template ends early";
    return dialog;
}

// The .scr of this build, unless VORLANE_SCR_UNDER_TEST names another copy (the one in the
// Windows zip, say).
const char* scrPath() {
    const char* other = std::getenv("VORLANE_SCR_UNDER_TEST");
    // A variable that is set but empty counts as not set.
    return other != nullptr && other[0] != '\0' ? other : VORLANE_SCR_PATH;
}

// The ordinals that a dialog template stores after 0xFFFF in place of the class names Button and
// Static.
constexpr std::uint16_t buttonClass = 0x0080;
constexpr std::uint16_t staticClass = 0x0082;

// Opens the .scr anew for each test and gives access to its raw resources.
class SaverResources : public ::testing::Test {
protected:
    void SetUp() override {
        // Mapped as a data file, the .scr runs no code and has no imports resolved; only its
        // resources can be reached.
        module_ = LoadLibraryExA(scrPath(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << scrPath();
    }
    void TearDown() override {
        // TearDown runs even after the assertion in SetUp has failed, when there is no module to
        // free.
        if (module_ != nullptr) FreeLibrary(module_);
    }

    // The resource's bytes, empty when it is missing.
    std::vector<std::uint8_t> resource(LPCSTR name, LPCSTR type) const {
        HRSRC found = FindResourceA(module_, name, type);
        if (found == nullptr) return {};
        HGLOBAL loaded = LoadResource(module_, found);
        const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
        if (bytes == nullptr) return {};
        // Copied because the locked pointer leads into the mapped module and is valid only until
        // FreeLibrary.
        return std::vector<std::uint8_t>(bytes, bytes + SizeofResource(module_, found));
    }

    HMODULE module_ = nullptr;
};

// Checks the header of dialog 104; resource type 5 is RT_DIALOG.
TEST_F(SaverResources, DialogTemplateHasTheStyleSizeTitleAndFont) {
    const std::vector<std::uint8_t> bytes = resource(MAKEINTRESOURCEA(104), MAKEINTRESOURCEA(5));
    ASSERT_FALSE(bytes.empty());
    const DialogTemplate dialog = readTemplate(bytes.data(), bytes.size());
    EXPECT_EQ(dialog.style, 0x80C800C0u);
    // The same number spelled in flags: 0x80000000 + 0x00C00000 + 0x00080000 for the window
    // styles, 0x80 + 0x40 for the dialog ones. DS_SETFONT is also what makes readTemplate read the
    // font fields.
    EXPECT_EQ(dialog.style, static_cast<std::uint32_t>(WS_POPUP | WS_CAPTION | WS_SYSMENU |
                                                       DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(dialog.extendedStyle, 0u);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.width, 228);
    EXPECT_EQ(dialog.height, 102);
    EXPECT_FALSE(dialog.hasMenu);
    EXPECT_FALSE(dialog.hasClass);
    EXPECT_EQ(dialog.title, "Config dialog");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.typeface, "MS Sans Serif");
}

// Compares the controls by position, because the dialog manager takes the tab order from the order
// in the template. Moving a control in the resource therefore fails here even if nothing else
// about it changes.
TEST_F(SaverResources, DialogControlsComeInTabOrderWithTheirIdsStylesAndRectangles) {
    struct Expected {
        std::uint16_t classOrdinal;
        const char* text;
        std::uint16_t id;
        std::uint32_t style;
        short x, y, width, height;
    };
    // 0x5001 in the upper half is WS_CHILD, WS_VISIBLE and WS_TABSTOP; 0x5002 has WS_GROUP in
    // place of the tab stop. The low digit is the button kind: 1 a default push button, 0 a plain
    // one, 3 an automatic check box. The id 0xFFFF is -1 in 16 bits, shared by the labels.
    const Expected expected[] = {
        {buttonClass, "OK", 1, 0x50010001, 172, 4, 50, 14},
        {buttonClass, "Cancel", 2, 0x50010000, 172, 23, 50, 14},
        {staticClass, "Free to share", 0xFFFF, 0x50020000, 7, 78, 100, 8},
        {staticClass, "Vorlane", 0xFFFF, 0x50020000, 7, 55, 53, 8},
        {staticClass, "by Talvo", 0xFFFF, 0x50020000, 7, 63, 49, 8},
        {buttonClass, "Use Mirrors", 1001, 0x50010003, 9, 14, 52, 10},
        {staticClass, "Version 1.0", 0xFFFF, 0x50020000, 7, 34, 36, 8},
    };
    const std::vector<std::uint8_t> bytes = resource(MAKEINTRESOURCEA(104), MAKEINTRESOURCEA(5));
    ASSERT_FALSE(bytes.empty());
    const DialogTemplate dialog = readTemplate(bytes.data(), bytes.size());
    // Must be fatal, since the loop uses the item index for the expected table too.
    ASSERT_EQ(dialog.items.size(), std::size(expected));
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        const DialogItem& item = dialog.items[i];
        const Expected& want = expected[i];
        SCOPED_TRACE(want.text);
        EXPECT_EQ(item.classOrdinal, want.classOrdinal);
        EXPECT_EQ(item.text, want.text);
        EXPECT_EQ(item.id, want.id);
        EXPECT_EQ(item.style, want.style);
        EXPECT_EQ(item.extendedStyle, 0u);
        EXPECT_EQ(item.x, want.x);
        EXPECT_EQ(item.y, want.y);
        EXPECT_EQ(item.width, want.width);
        EXPECT_EQ(item.height, want.height);
    }
}

// TRUE for WM_INITDIALOG lets the system set the initial focus; FALSE leaves the other messages to
// the default handling.
INT_PTR CALLBACK quietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The author's notice is ours to word, so it must fit its fixed-width lines. ("Version 1.0" and
// its width are given, and Wine's stand-in for MS Sans Serif runs a little wider than the
// original.)
TEST_F(SaverResources, NoticeLinesFitTheirControls) {
    const std::vector<std::uint8_t> bytes = resource(MAKEINTRESOURCEA(104), MAKEINTRESOURCEA(5));
    ASSERT_FALSE(bytes.empty());
    // Builds a real dialog from the resource bytes, so the system picks the font and turns dialog
    // units into pixels. The template has no WS_VISIBLE, so the dialog isn't shown.
    HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                             reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
                                             nullptr, quietDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    int statics = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char className[32] = {};
        GetClassNameA(child, className, sizeof(className));
        if (lstrcmpiA(className, "Static") != 0) continue;
        char text[128] = {};
        const int length = GetWindowTextA(child, text, sizeof(text));
        if (std::strncmp(text, "Version", 7) == 0) continue;
        ++statics;
        HDC deviceContext = GetDC(child);
        // A device context from GetDC starts with the system font, so the control's own font has
        // to be selected or the measured width would be that of another face. The old font goes
        // back before the release.
        HGDIOBJ previousFont = SelectObject(
            deviceContext, reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0)));
        SIZE extent = {0, 0};
        GetTextExtentPoint32A(deviceContext, text, length, &extent);
        SelectObject(deviceContext, previousFont);
        ReleaseDC(child, deviceContext);
        RECT client;
        GetClientRect(child, &client);
        // Both sizes are in pixels; a text exactly as large as its control still passes.
        EXPECT_LE(extent.cx, client.right - client.left) << text;
        EXPECT_LE(extent.cy, client.bottom - client.top) << text;
    }
    // The template has four static controls and the version line is skipped, which leaves three.
    // Without this check the test would pass if the loop measured nothing.
    EXPECT_EQ(statics, 3);
    DestroyWindow(dialog);
}

TEST_F(SaverResources, DescriptionIsStringOne) {
    char description[128] = {};
    // LoadStringA returns the number of characters copied, and 0 when the string doesn't exist.
    ASSERT_GT(LoadStringA(module_, 1, description, sizeof(description)), 0);
    EXPECT_STREQ(description, "Vorlane screen saver");
}

// Reads the raw icon directory (type 14, RT_GROUP_ICON): a 6-byte header with the image count in
// bytes 4 and 5, low byte first, then 14 bytes per image. For two images the entries start at 6
// and 20 and the data takes at least 34 bytes.
TEST_F(SaverResources, IconGroupOneHoldsSixteenColourImagesOf32And16) {
    const std::vector<std::uint8_t> bytes = resource(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14));
    ASSERT_GE(bytes.size(), 6u);
    const std::size_t count = bytes[4] | static_cast<std::size_t>(bytes[5]) << 8;
    ASSERT_EQ(count, 2u);
    ASSERT_GE(bytes.size(), 6 + 14 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = bytes.data() + 6 + 14 * i;
        // The order is part of the check: the 32-pixel image comes first.
        const unsigned size = i == 0 ? 32 : 16;
        EXPECT_EQ(entry[0], size);
        EXPECT_EQ(entry[1], size);
        EXPECT_EQ(entry[2], 16) << "colours";
        EXPECT_EQ(entry[6] | entry[7] << 8, 4) << "bits per pixel";
    }
}

// The four numbers of a version such as "1.0" or "2.3.1"; the parts it leaves out are 0.
std::vector<unsigned> versionNumbers(const char* text) {
    unsigned parts[4] = {0, 0, 0, 0};
    // sscanf stops where the text ends: "2.3.1" fills three parts, returns 3 and leaves the fourth
    // at 0. Text that doesn't start with a number fails the check below.
    const int read = std::sscanf(text, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    EXPECT_GE(read, 1) << text;
    return std::vector<unsigned>(parts, parts + 4);
}

// Unpacks the two 32-bit halves of a binary version, two numbers in each: 0x00020003 and
// 0x00010000 give 2, 3, 1, 0.
std::vector<unsigned> versionNumbers(DWORD high, DWORD low) {
    return {HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low)};
}

// Reads the version resource the way Explorer's Properties does: from the file on disk, through
// version.dll.
class SaverVersionInfo : public ::testing::Test {
protected:
    void SetUp() override {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(scrPath(), &ignored);
        // A fatal failure here skips the test body, so the queries never run on an empty block.
        ASSERT_GT(size, 0u) << "no version resource in " << scrPath();
        block_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(scrPath(), 0, size, block_.data()));
    }

    // The value under the path, or null when it is missing.
    const void* query(const char* path, UINT* length) {
        void* value = nullptr;
        *length = 0;
        // The pointer handed back leads into block_, so it is valid only while the block is
        // neither resized nor destroyed.
        if (!VerQueryValueA(block_.data(), path, &value, length)) return nullptr;
        return value;
    }

    std::string text(const char* name) {
        // The table name is the language 0409 followed by the code page 04B0 in hex, which is 1200
        // in decimal: the same pair that the translation test expects.
        const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
        UINT length = 0;
        const char* value = static_cast<const char*>(query(path.c_str(), &length));
        // A readable marker instead of null, so a missing string shows up as a failed comparison
        // and not as a crash.
        if (value == nullptr) return "(missing)";
        return std::string(value, value + std::strlen(value));
    }

    std::vector<char> block_;
};

TEST_F(SaverVersionInfo, NumbersAreTheProjectVersion) {
    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(query("\\", &length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const std::vector<unsigned> expected = versionNumbers(VORLANE_EXPECTED_VERSION);
    // Compared as four numbers, so an expected "1.0" matches a stored 1.0.0.0. The string test
    // below wants the text exactly as given.
    EXPECT_EQ(versionNumbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS), expected);
    EXPECT_EQ(versionNumbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS), expected);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    // Only the bits that the mask declares valid are looked at.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "not a debug or pre-release";
}

TEST_F(SaverVersionInfo, StringsNameTheProductItsMakerAndItsVersion) {
    struct Expected {
        const char* name;
        const char* value;
    };
    const Expected expected[] = {
        {"FileDescription", "Vorlane screen saver"},
        {"ProductName", "Vorlane"},
        {"CompanyName", "Talvo"},
        {"OriginalFilename", "vorlane.scr"},
        {"FileVersion", VORLANE_EXPECTED_VERSION},
        {"ProductVersion", VORLANE_EXPECTED_VERSION},
    };
    for (const Expected& want : expected) EXPECT_EQ(text(want.name), want.value) << want.name;
    EXPECT_NE(text("LegalCopyright").find("Talvo"), std::string::npos) << text("LegalCopyright");
}

TEST_F(SaverVersionInfo, TranslationIsUsEnglishInUnicode) {
    UINT length = 0;
    const auto* translation =
        static_cast<const WORD*>(query("\\VarFileInfo\\Translation", &length));
    ASSERT_NE(translation, nullptr);
    // One language and code page pair is two words, 4 bytes; a second translation would make it 8.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x409);
    EXPECT_EQ(translation[1], 1200);
}

}  // namespace
