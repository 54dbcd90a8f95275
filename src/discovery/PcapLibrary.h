#pragma once

// The capture library, loaded when the first scan needs it rather than when the program starts: the client
// then starts, and scans by broadcast, on a PC without it, and does not pay for it (and the libraries it
// pulls in) until a scan falls back to ARP.

#include <pcap.h>

#include <memory>

struct PcapLibrary {
    decltype(&::pcap_findalldevs) findalldevs = nullptr;
    decltype(&::pcap_freealldevs) freealldevs = nullptr;
    decltype(&::pcap_open_live) open_live = nullptr;
    decltype(&::pcap_close) close = nullptr;
    decltype(&::pcap_compile) compile = nullptr;
    decltype(&::pcap_setfilter) setfilter = nullptr;
    decltype(&::pcap_freecode) freecode = nullptr;
    decltype(&::pcap_next_ex) next_ex = nullptr;
#ifndef _WIN32
    decltype(&::pcap_get_selectable_fd) get_selectable_fd = nullptr;
    decltype(&::pcap_setnonblock) setnonblock = nullptr;
#endif

    // The system's capture library, loaded once (thread-safe); nullptr when it is missing or lacks a function.
    static const PcapLibrary* System();
    // Loads the named library; nullptr when it cannot be loaded or lacks one of the functions above.
    static std::unique_ptr<PcapLibrary> Load(const char* fileName);
    // The names tried by System(), in order.
    static const char* const* SystemNames();

    PcapLibrary() = default;
    PcapLibrary(const PcapLibrary&) = delete;
    PcapLibrary& operator=(const PcapLibrary&) = delete;
    ~PcapLibrary();

private:
    void* m_handle = nullptr;
};
