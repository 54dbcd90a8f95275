/*
 * Loads the packet capture library at run time and fills a table with its functions. System tries
 * the known names in order through Load and keeps the first library that has every function
 * needed. The object owns the library handle and closes it when destroyed, so the function
 * pointers must not be used after that.
 */
#include "discovery/PcapLibrary.h"

#include "platform/native/SystemLibrary.h"

namespace {

template <typename Fn>
bool Resolve(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(SystemLibrarySymbol(handle, name));
    return fn != nullptr;
}

}  // namespace

PcapLibrary::~PcapLibrary() {
    if (m_handle) CloseSystemLibrary(m_handle);
}

const char* const* PcapLibrary::SystemNames() {
#ifdef _WIN32
    // Npcap keeps its DLLs in a folder of their own; its WinPcap-compatible install also puts them in System32.
    static const char* const names[] = {"Npcap\\wpcap.dll", "wpcap.dll", nullptr};
#else
    // Versioned names come first; the bare name is often installed with the development package
    // alone.
    static const char* const names[] = {"libpcap.so.0.8", "libpcap.so.1", "libpcap.so", nullptr};
#endif
    return names;
}

std::unique_ptr<PcapLibrary> PcapLibrary::Load(const char* fileName) {
    void* handle = OpenSystemLibrary(fileName);
    if (!handle) return nullptr;
    auto lib = std::make_unique<PcapLibrary>();
    // Stored before the lookups, so that the return for an incomplete library lets the destructor
    // close it.
    lib->m_handle = handle;
    // The chain stops at the first missing function, and the table filled so far is then discarded
    // with the object.
    const bool complete = Resolve(handle, "pcap_findalldevs", lib->findalldevs) &&
                          Resolve(handle, "pcap_freealldevs", lib->freealldevs) &&
                          Resolve(handle, "pcap_open_live", lib->open_live) &&
                          Resolve(handle, "pcap_close", lib->close) &&
                          Resolve(handle, "pcap_compile", lib->compile) &&
                          Resolve(handle, "pcap_setfilter", lib->setfilter) &&
                          Resolve(handle, "pcap_freecode", lib->freecode) &&
#ifndef _WIN32
                          Resolve(handle, "pcap_get_selectable_fd", lib->get_selectable_fd) &&
                          Resolve(handle, "pcap_setnonblock", lib->setnonblock) &&
#endif
                          Resolve(handle, "pcap_next_ex", lib->next_ex);
    if (!complete) return nullptr;
    return lib;
}

const PcapLibrary* PcapLibrary::System() {
    // Loaded once and kept to the end: a capture may still be open in another scan.
    static const PcapLibrary* const library = [] {
        for (const char* const* name = SystemNames(); *name; ++name)
            if (std::unique_ptr<PcapLibrary> lib = Load(*name)) return lib.release();
        // The cast gives both returns of the lambda one type. A failed search is remembered as
        // well, so a library installed later is found only after a restart.
        return static_cast<PcapLibrary*>(nullptr);
    }();
    return library;
}
