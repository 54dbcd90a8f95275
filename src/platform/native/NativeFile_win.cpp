#include "platform/native/NativeFile.h"

#include <vector>

// clang-format off
#include "platform/native/NativeWin.h"
#include <aclapi.h>
// clang-format on

namespace Native {

namespace {

bool QueryToken(TOKEN_INFORMATION_CLASS kind, std::vector<BYTE>* out) {
    HANDLE token = nullptr;
    if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
        !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    bool ok = size > 0;
    if (ok) {
        out->resize(size);
        ok = ::GetTokenInformation(token, kind, out->data(), size, &size);
    }
    ::CloseHandle(token);
    return ok;
}

// Owner the user, a protected DACL of two entries: the user and SYSTEM, full access, nothing inherited. The
// owner is set explicitly: an elevated token would otherwise make the Administrators group the owner.
class OwnerOnlySecurity {
public:
    bool Build() {
        DWORD size = SECURITY_MAX_SID_SIZE;
        m_system.resize(size);
        if (!QueryToken(TokenUser, &m_user) || !QueryToken(TokenOwner, &m_owner) ||
            !::CreateWellKnownSid(WinLocalSystemSid, nullptr, m_system.data(), &size))
            return false;
        const DWORD aclSize =
            DWORD(sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(User()) + ::GetLengthSid(System()));
        m_acl.resize(aclSize);
        PACL acl = reinterpret_cast<PACL>(m_acl.data());
        return ::InitializeAcl(acl, aclSize, ACL_REVISION) &&
               ::AddAccessAllowedAceEx(acl, ACL_REVISION, 0, FILE_ALL_ACCESS, User()) &&
               ::AddAccessAllowedAceEx(acl, ACL_REVISION, 0, FILE_ALL_ACCESS, System()) &&
               ::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
               ::SetSecurityDescriptorOwner(&m_descriptor, User(), FALSE) &&
               ::SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE) &&
               ::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }

    PSID User() { return reinterpret_cast<TOKEN_USER*>(m_user.data())->User.Sid; }
    PSID System() { return m_system.data(); }
    // Files this user made before without an explicit owner carry the token's default owner.
    bool IsOurs(PSID owner) {
        return owner &&
               (::EqualSid(owner, User()) || ::EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(m_owner.data())->Owner));
    }
    SECURITY_ATTRIBUTES Attributes() { return {sizeof(SECURITY_ATTRIBUTES), &m_descriptor, FALSE}; }

private:
    std::vector<BYTE> m_user;
    std::vector<BYTE> m_owner;
    std::vector<BYTE> m_system;
    std::vector<BYTE> m_acl;
    SECURITY_DESCRIPTOR m_descriptor{};
};

// Deletes the file at the place when it is a plain file of ours that nobody holds open; anything else stays.
bool DeleteOurFile(const std::wstring& path, OwnerOnlySecurity& security) {
    // Not shared: a reader holding it open from before keeps it here, and the write fails.
    HANDLE h = ::CreateFileW(path.c_str(), DELETE | READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool ok = ::GetFileInformationByHandle(h, &info) &&
              !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
              ::GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                                &descriptor) == ERROR_SUCCESS &&
              security.IsOurs(owner);
    if (descriptor) ::LocalFree(descriptor);
    if (ok) {
        FILE_DISPOSITION_INFO dispose{TRUE};
        ok = ::SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof(dispose));
    }
    ::CloseHandle(h);
    return ok;
}

}  // namespace

bool WriteOwnerOnlyFile(const std::string& path, const std::string& bytes) {
    OwnerOnlySecurity security;
    if (!security.Build()) return false;
    SECURITY_ATTRIBUTES attributes = security.Attributes();
    const std::wstring wide = Wide(path);
    // Always a new file, so that it gets our ACL and no one holds it open from before; what is at the place
    // goes first, when it is ours. CREATE_NEW never follows a link.
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS && DeleteOurFile(wide, security))
        h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(bytes.size() - done > 0x10000000 ? 0x10000000 : bytes.size() - done);
        ok = ::WriteFile(h, bytes.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    return ::CloseHandle(h) && ok;
}

bool RemoveOwnerOnlyFile(const std::string& path) {
    const std::wstring wide = Wide(path);
    // A link at the place is removed itself: DeleteFileW does not follow it.
    return ::DeleteFileW(wide.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND ||
           ::GetLastError() == ERROR_PATH_NOT_FOUND;
}

}  // namespace Native
