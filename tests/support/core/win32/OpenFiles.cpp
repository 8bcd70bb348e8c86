// Handles are counted from the system's handle table, since Wine leaves
// GetProcessHandleCount at zero. Only one kind at a time: the threads
// runtime makes events and semaphores of its own when first used.
#include "Handles.h"
#include "OpenFiles.h"

#include "WindowsApi.h"

#include <winternl.h>

#include <vector>

namespace {

constexpr auto HandleTableClass = static_cast<SYSTEM_INFORMATION_CLASS>(16);
constexpr auto TypeInformationClass = static_cast<OBJECT_INFORMATION_CLASS>(2);
constexpr NTSTATUS InfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);

// The system fills these entries in, so the order and widths of the fields must stay as they are.
struct HandleEntry {
    USHORT ProcessId;
    USHORT CreatorBackTraceIndex;
    UCHAR ObjectType;
    UCHAR Attributes;
    USHORT Value;
    PVOID Object;
    ULONG GrantedAccess;
};

struct HandleTable {
    ULONG Count;
    // Declared with one element, but the entries run on to Count within the larger buffer.
    HandleEntry Entries[1];
};

std::vector<HANDLE> OwnHandles() {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status = ::NtQuerySystemInformation(HandleTableClass, buffer.data(),
                                                           static_cast<ULONG>(buffer.size()), &needed);
        // The table's size isn't known beforehand and can change between calls, so the buffer
        // doubles from 65536 bytes until the table fits. Any other failure gives an empty list,
        // and so a count of zero.
        if (status == InfoLengthMismatch) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0) return {};
        break;
    }
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
    // Entries hold only 16 bits of the process id, so ours is cut the same way: 65540 compares as
    // 4.
    const auto me = static_cast<USHORT>(::GetCurrentProcessId());
    std::vector<HANDLE> own;
    for (ULONG i = 0; i < table->Count; ++i)
        if (table->Entries[i].ProcessId == me)
            own.push_back(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(table->Entries[i].Value)));
    return own;
}

std::wstring TypeOf(HANDLE handle) {
    // Aligned because it is read below as a UNICODE_STRING, which contains a pointer.
    alignas(8) char buffer[1024];
    ULONG length = 0;
    if (::NtQueryObject(handle, TypeInformationClass, buffer, sizeof buffer, &length) != 0) return {};
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer);  // the type's name comes first
    // Length is in bytes: "File" has 8, which makes 4 characters.
    return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
}

}  // namespace

int OpenHandles(const std::wstring& type) {
    int n = 0;
    for (HANDLE handle : OwnHandles())
        if (TypeOf(handle) == type) ++n;
    return n;
}

int OpenDescriptors() { return OpenHandles(L"File"); }
