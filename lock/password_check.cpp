#include "lock/password_check.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

struct PasswordCheckerState {
    std::string service;
    std::string configDir;
    bool hasConfigDir = false;
    std::string user;
    int eventFd = -1;

    std::mutex mutex;
    std::condition_variable wake;
    SecretMemory password;  // written by beginPasswordCheck, read by the thread, then wiped
    bool requested = false;
    bool pending = false;
    bool finished = false;
    bool stopping = false;
    CheckResult result = CheckResult::Error;
    std::thread thread;

    ~PasswordCheckerState() {
        if (eventFd >= 0) close(eventFd);
    }
};

namespace {

void wipeAndFree(char* text) {
    if (text == nullptr) return;
    explicit_bzero(text, std::strlen(text));
    std::free(text);
}

// PAM's questions: the password for every prompt that hides what is typed; messages are not
// shown (the prompt says what the result is), and a prompt that would echo has no answer.
int answerPam(int count, const struct pam_message** messages, struct pam_response** responses,
              void* data) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
    const char* password = static_cast<const char*>(data);
    auto* answers = static_cast<pam_response*>(
        std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (answers == nullptr) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
            case PAM_PROMPT_ECHO_OFF:
                // PAM frees the answer itself, so it must come from malloc; PAM wipes it.
                answers[i].resp = strdup(password);
                if (answers[i].resp != nullptr) break;
                [[fallthrough]];
            case PAM_PROMPT_ECHO_ON:
                for (int j = 0; j < i; ++j) wipeAndFree(answers[j].resp);
                std::free(answers);
                return PAM_CONV_ERR;
            default:
                break;
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

CheckResult resultOf(int status) {
    switch (status) {
        case PAM_SUCCESS:
            return CheckResult::Accepted;
        case PAM_AUTH_ERR:
        case PAM_USER_UNKNOWN:
        case PAM_MAXTRIES:
        case PAM_CRED_INSUFFICIENT:
        case PAM_PERM_DENIED:
        case PAM_ACCT_EXPIRED:
            return CheckResult::Refused;
        default:
            return CheckResult::Error;
    }
}

CheckResult checkWithPam(PasswordCheckerState& state, const char* password) {
    const pam_conv conversation = {answerPam, const_cast<char*>(password)};
    pam_handle_t* pam = nullptr;
    int status = pam_start_confdir(state.service.c_str(), state.user.c_str(), &conversation,
                                   state.hasConfigDir ? state.configDir.c_str() : nullptr, &pam);
    if (status != PAM_SUCCESS) return CheckResult::Error;
    status = pam_authenticate(pam, 0);
    if (status == PAM_SUCCESS) {
        status = pam_acct_mgmt(pam, 0);
        // The password was right and the session is already the user's: an expired password
        // is for the next login to change, not a reason to keep the user out of their desktop.
        if (status == PAM_NEW_AUTHTOK_REQD) status = PAM_SUCCESS;
    }
    pam_end(pam, status);
    return resultOf(status);
}

void runChecks(PasswordCheckerState& state) {
    std::unique_lock<std::mutex> lock(state.mutex);
    for (;;) {
        state.wake.wait(lock, [&state] { return state.requested || state.stopping; });
        if (state.stopping) return;
        state.requested = false;
        lock.unlock();
        const CheckResult result = checkWithPam(state, state.password.bytes);
        lock.lock();
        wipeSecretMemory(state.password);
        state.result = result;
        state.finished = true;
        const std::uint64_t one = 1;
        if (write(state.eventFd, &one, sizeof one) < 0) {
            // The counter cannot overflow with one write per check: nothing to recover.
        }
    }
}

}  // namespace

PasswordChecker::PasswordChecker() = default;

PasswordChecker::~PasswordChecker() {
    if (!state) return;
    if (state->thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->stopping = true;
        }
        state->wake.notify_all();
        state->thread.join();
    }
}

bool createPasswordChecker(PasswordChecker& checker, const char* service, const char* configDir,
                           std::string* error) {
    auto state = std::make_unique<PasswordCheckerState>();
    state->service = service != nullptr ? service : kPamService;
    state->hasConfigDir = configDir != nullptr;
    if (configDir != nullptr) state->configDir = configDir;

    const passwd* user = getpwuid(getuid());
    if (user == nullptr || user->pw_name == nullptr) {
        if (error) *error = "cannot check passwords: the user running the program has no name";
        return false;
    }
    state->user = user->pw_name;
    if (!allocateSecretMemory(state->password, kPasswordByteLimit + 1)) {
        if (error) *error = "cannot check passwords: no memory can be locked for the password";
        return false;
    }
    state->eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->eventFd < 0) {
        if (error) *error = "cannot check passwords: no event descriptor";
        return false;
    }
    PasswordCheckerState* running = state.get();
    state->thread = std::thread([running] { runChecks(*running); });
    checker.state = std::move(state);
    return true;
}

bool beginPasswordCheck(PasswordChecker& checker, PasswordEntry& entry) {
    if (!checker.state) return false;
    PasswordCheckerState& state = *checker.state;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.pending) return false;
        std::memcpy(state.password.bytes, entryText(entry), entry.bytes);
        state.password.bytes[entry.bytes] = '\0';
        state.pending = true;
        state.finished = false;
        state.requested = true;
    }
    clearEntry(entry);
    state.wake.notify_one();
    return true;
}

bool passwordCheckPending(const PasswordChecker& checker) {
    if (!checker.state) return false;
    std::lock_guard<std::mutex> lock(checker.state->mutex);
    return checker.state->pending;
}

int passwordCheckFd(const PasswordChecker& checker) {
    return checker.state ? checker.state->eventFd : -1;
}

bool takePasswordCheckResult(PasswordChecker& checker, CheckResult* result) {
    if (!checker.state) return false;
    PasswordCheckerState& state = *checker.state;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.finished) return false;
    std::uint64_t count = 0;
    if (read(state.eventFd, &count, sizeof count) < 0) {
        // Already quiet: the result below is what counts.
    }
    state.finished = false;
    state.pending = false;
    if (result) *result = state.result;
    return true;
}

const SecretMemory& passwordCheckMemoryForTest(const PasswordChecker& checker) {
    return checker.state->password;
}
