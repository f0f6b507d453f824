#include "lock/password_check.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A PAM configuration folder of the test's own, read through pam_start_confdir: the host's
// /etc/pam.d is never used or changed. The pam_exec stack's script accepts exactly kPassword,
// which it reads as PAM hands it over, and waits for a gate file before it answers, so that a
// test can hold a check open as long as it needs.
constexpr const char* kPassword = "s3cret \xc3\xbc\xe2\x82\xac";

class PamStack : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorlane-pam.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        gate_ = dir_ + "/gate";
        const std::string script = dir_ + "/check-password.sh";
        writeFile(script,
                  "#!/bin/bash\n"
                  "IFS= read -r -d '' typed 2>/dev/null || true\n"
                  "while [ ! -e '" +
                      gate_ +
                      "' ]; do sleep 0.02; done\n"
                      "[ \"$typed\" = '" +
                      std::string(kPassword) + "' ]\n");
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
        writeFile(dir_ + "/permit",
                  "auth required pam_permit.so\naccount required pam_permit.so\n");
        writeFile(dir_ + "/deny", "auth required pam_deny.so\naccount required pam_permit.so\n");
        writeFile(dir_ + "/account-refused",
                  "auth required pam_permit.so\naccount required pam_deny.so\n");
        // As Debian's common-auth: the module that checks skips the denial on success.
        execStack_ = "auth [success=1 default=ignore] pam_exec.so expose_authtok quiet " + script +
                     "\nauth requisite pam_deny.so\nauth required pam_permit.so\n";
        writeFile(dir_ + "/exec", execStack_ + "account required pam_permit.so\n");
        writeFile(dir_ + "/missing-module",
                  "auth required pam_vorlane_nowhere.so\n"
                  "account required pam_permit.so\n");
        // Debian's way of making a wrong password cost time, made short.
        writeFile(dir_ + "/slow-deny",
                  "auth optional pam_faildelay.so delay=300000\n"
                  "auth required pam_deny.so\naccount required pam_permit.so\n");
    }

    // The service file the package installs, over this folder's common-auth and common-account
    // (PAM takes an @include from /etc/pam.d whatever the configuration folder, so the copy
    // names the folder).
    void installPackagedService(const std::string& commonAuth) {
        std::ifstream packaged(VORLANE_PAM_SERVICE_FILE);
        ASSERT_TRUE(packaged.good());
        std::string service;
        int includes = 0;
        for (std::string line; std::getline(packaged, line);) {
            if (line.rfind("@include ", 0) == 0) {
                line = "@include " + dir_ + "/" + line.substr(9);
                ++includes;
            }
            service += line + "\n";
        }
        ASSERT_GT(includes, 0);
        writeFile(dir_ + "/vorlane", service);
        writeFile(dir_ + "/common-auth", commonAuth);
        writeFile(dir_ + "/common-account", "account required pam_permit.so\n");
    }

    void TearDown() override {
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    static void writeFile(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }

    void openGate() { writeFile(gate_, ""); }

    bool makeChecker(PasswordChecker& checker, const char* service) {
        std::string error;
        const bool made = createPasswordChecker(checker, service, dir_.c_str(), &error);
        EXPECT_TRUE(made) << error;
        return made;
    }

    static void type(PasswordEntry& entry, const char* text) {
        // One character at a time, as keys come.
        for (const char* at = text; *at != '\0';) {
            std::size_t length = 1;
            while ((static_cast<unsigned char>(at[length]) & 0xC0) == 0x80) ++length;
            const std::string character(at, length);
            ASSERT_EQ(entryKey(entry, 0x20, character.c_str(), false), EntryEvent::Changed);
            at += length;
        }
    }

    // Polls the checker's descriptor as a host's event loop would, with a generous limit.
    static bool waitForResult(PasswordChecker& checker, CheckResult* result) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd = {passwordCheckFd(checker), POLLIN, 0};
            if (poll(&fd, 1, 1000) == 1 && (fd.revents & POLLIN) != 0) {
                return takePasswordCheckResult(checker, result);
            }
        }
        return false;
    }

    static bool readable(const PasswordChecker& checker) {
        pollfd fd = {passwordCheckFd(checker), POLLIN, 0};
        return poll(&fd, 1, 0) == 1;
    }

    static bool allZero(const SecretMemory& memory) {
        for (std::size_t i = 0; i < memory.capacity; ++i) {
            if (memory.bytes[i] != '\0') return false;
        }
        return true;
    }

    CheckResult check(const char* service, const char* password) {
        PasswordChecker checker;
        if (!makeChecker(checker, service)) return CheckResult::Error;
        PasswordEntry entry;
        EXPECT_TRUE(createPasswordEntry(entry));
        type(entry, password);
        EXPECT_TRUE(beginPasswordCheck(checker, entry));
        CheckResult result = CheckResult::Error;
        EXPECT_TRUE(waitForResult(checker, &result));
        return result;
    }

    std::string dir_;
    std::string gate_;
    std::string execStack_;
};

TEST_F(PamStack, GivesEachStacksAnswer) {
    openGate();
    struct Case {
        const char* service;
        const char* password;
        CheckResult result;
    };
    const Case cases[] = {
        {"permit", "anything", CheckResult::Accepted},
        {"deny", "anything", CheckResult::Refused},
        {"account-refused", "anything", CheckResult::Refused},
        {"exec", kPassword, CheckResult::Accepted},
        {"exec", "s3cret", CheckResult::Refused},
        {"exec", "S3cret \xc3\xbc\xe2\x82\xac", CheckResult::Refused},
        {"exec", "", CheckResult::Refused},
        {"slow-deny", "anything", CheckResult::Refused},
        {"missing-module", "anything", CheckResult::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + c.password);
        EXPECT_EQ(check(c.service, c.password), c.result);
    }
}

// The packaged service checks the password with the system's common-auth and asks the system's
// common-account whether the account may come in.
TEST_F(PamStack, PackagedServiceChecksAuthenticationAndAccount) {
    openGate();
    installPackagedService(execStack_);
    EXPECT_EQ(check(kPamService, kPassword), CheckResult::Accepted);
    EXPECT_EQ(check(kPamService, "wrong"), CheckResult::Refused);
    writeFile(dir_ + "/common-account", "account required pam_deny.so\n");
    EXPECT_EQ(check(kPamService, kPassword), CheckResult::Refused);
}

// One check at a time: while PAM works, a second attempt is turned away and the typing goes on
// into the entry for the next one; the descriptor says nothing until the result is in.
TEST_F(PamStack, RunsOneCheckAtATime) {
    PasswordChecker checker;
    ASSERT_TRUE(makeChecker(checker, "exec"));
    PasswordEntry entry;
    ASSERT_TRUE(createPasswordEntry(entry));

    type(entry, "wrong");
    ASSERT_TRUE(beginPasswordCheck(checker, entry));
    EXPECT_TRUE(passwordCheckPending(checker));
    EXPECT_EQ(entryCharacters(entry), 0u);
    EXPECT_TRUE(allZero(entry.memory));

    type(entry, kPassword);
    EXPECT_FALSE(beginPasswordCheck(checker, entry));
    EXPECT_EQ(entryCharacters(entry), 9u);
    CheckResult result = CheckResult::Accepted;
    EXPECT_FALSE(takePasswordCheckResult(checker, &result));
    EXPECT_FALSE(readable(checker));

    openGate();
    ASSERT_TRUE(waitForResult(checker, &result));
    EXPECT_EQ(result, CheckResult::Refused);
    EXPECT_FALSE(passwordCheckPending(checker));
    EXPECT_FALSE(readable(checker));
    EXPECT_FALSE(takePasswordCheckResult(checker, &result));

    // What was typed during the check is the next attempt.
    ASSERT_TRUE(beginPasswordCheck(checker, entry));
    ASSERT_TRUE(waitForResult(checker, &result));
    EXPECT_EQ(result, CheckResult::Accepted);
}

TEST_F(PamStack, WipesThePasswordAfterEachCheck) {
    openGate();
    PasswordChecker checker;
    ASSERT_TRUE(makeChecker(checker, "exec"));
    const SecretMemory& copy = passwordCheckMemoryForTest(checker);
    ASSERT_NE(copy.bytes, nullptr);
    for (const char* password : {kPassword, "wrong"}) {
        SCOPED_TRACE(password);
        PasswordEntry entry;
        ASSERT_TRUE(createPasswordEntry(entry));
        type(entry, password);
        ASSERT_TRUE(beginPasswordCheck(checker, entry));
        EXPECT_TRUE(allZero(entry.memory));
        CheckResult result = CheckResult::Error;
        ASSERT_TRUE(waitForResult(checker, &result));
        EXPECT_EQ(result, password == kPassword ? CheckResult::Accepted : CheckResult::Refused);
        EXPECT_TRUE(allZero(copy));
    }
}

// The most the entry holds goes through PAM without harm (Linux-PAM itself refuses passwords
// longer than its PAM_MAX_RESP_SIZE of 512 bytes).
TEST_F(PamStack, TakesAFullEntry) {
    openGate();
    PasswordChecker checker;
    ASSERT_TRUE(makeChecker(checker, "exec"));
    PasswordEntry entry;
    ASSERT_TRUE(createPasswordEntry(entry));
    for (int i = 0; i < 10000; ++i) entryKey(entry, 0x20, "\xc3\xa9", false);
    ASSERT_EQ(entryCharacters(entry), kPasswordCharacterLimit);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(beginPasswordCheck(checker, entry));
        CheckResult result = CheckResult::Accepted;
        ASSERT_TRUE(waitForResult(checker, &result));
        EXPECT_EQ(result, CheckResult::Refused);
        EXPECT_TRUE(allZero(passwordCheckMemoryForTest(checker)));
    }
}

// A checker that goes away while PAM works waits for it rather than leave the thread behind.
TEST_F(PamStack, EndsWhileACheckRuns) {
    PasswordChecker checker;
    ASSERT_TRUE(makeChecker(checker, "exec"));
    PasswordEntry entry;
    ASSERT_TRUE(createPasswordEntry(entry));
    type(entry, "pending");
    ASSERT_TRUE(beginPasswordCheck(checker, entry));
    openGate();
}

}  // namespace
