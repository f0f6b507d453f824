// Narrows or inspects what the user may do with a key under HKEY_CURRENT_USER, as an
// administrator's lock-down would:
//   registry_access read-only KEY   the key's access list grants reading (KEY_READ) and no
//                                   more; prints "read-only", then runs until it is ended
//   registry_access probe KEY       prints all=granted|denied query=granted|denied: whether the
//                                   key opens with KEY_ALL_ACCESS, and with KEY_QUERY_VALUE
// Wine keeps a changed access list only while its wineserver runs, not in the prefix's files,
// and the wineserver ends soon after its last program: so the program that made the change
// stays, and the change with it, until the test ends it.
// Exits 1 when the key can't be opened or changed.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

bool restrictToReading(const char* keyName) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyName, 0, WRITE_DAC, &key) != ERROR_SUCCESS) {
        return false;
    }
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
        RegCloseKey(key);
        return false;
    }
    BYTE aclBuffer[256];
    ACL* acl = reinterpret_cast<ACL*>(aclBuffer);
    SECURITY_DESCRIPTOR descriptor;
    const bool built = InitializeAcl(acl, sizeof(aclBuffer), ACL_REVISION) &&
                       AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone) &&
                       InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                       SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    const bool set =
        built && RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
    FreeSid(everyone);
    RegCloseKey(key);
    return set;
}

const char* opens(const char* keyName, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyName, 0, access, &key) != ERROR_SUCCESS) {
        return "denied";
    }
    RegCloseKey(key);
    return "granted";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: registry_access read-only|probe KEY\n");
        return 2;
    }
    if (std::strcmp(argv[1], "read-only") == 0) {
        if (!restrictToReading(argv[2])) return 1;
        std::printf("read-only\n");
        std::fflush(stdout);
        Sleep(INFINITE);
        return 0;
    }
    if (std::strcmp(argv[1], "probe") == 0) {
        std::printf("all=%s query=%s\n", opens(argv[2], KEY_ALL_ACCESS),
                    opens(argv[2], KEY_QUERY_VALUE));
        return 0;
    }
    return 2;
}
