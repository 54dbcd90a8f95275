/*
 * Follows one tunnel run as a small state machine. Start arms a deadline, Feed moves the phase
 * along with the program's state events, and Exited or Tick ends the run through Fail. Log and
 * fatal lines change no status when they arrive; they are kept to explain a later failure. Once
 * stopped or failed, events and exits are ignored until the next Start.
 */
#include "tunnel/TunnelModel.h"

namespace Tunnel {

bool Model::IsActive() const {
    return m_status.phase != Phase::Stopped && m_status.phase != Phase::Failed;
}

bool Model::Start(int64_t nowMs) {
    m_status = Status();
    m_status.phase = Phase::Starting;
    m_deadlineMs = nowMs + m_timeoutMs;
    m_lastError.clear();
    m_fatal.clear();
    return true;
}

bool Model::Stop() {
    m_deadlineMs = 0;
    // A failed tunnel passes this test, so Stop also clears a failure from the status.
    if (m_status.phase == Phase::Stopped) return false;
    m_status = Status();
    return true;
}

int64_t Model::Deadline() const {
    const Phase p = m_status.phase;
    return (p == Phase::Starting || p == Phase::Connecting || p == Phase::Reconnecting) ? m_deadlineMs : 0;
}

bool Model::Fail(FailCause cause, const std::string& programText) {
    // Must be read before the phase is overwritten on the next line.
    m_status.wasUp = m_status.phase == Phase::Connected || m_status.phase == Phase::Reconnecting;
    m_status.phase = Phase::Failed;
    m_status.cause = cause;
    m_status.programText = programText;
    m_deadlineMs = 0;
    return true;
}

bool Model::Feed(const MgmtEvent& event, int64_t nowMs) {
    if (!IsActive()) return false;
    Status& s = m_status;
    switch (event.kind) {
        case MgmtEvent::Kind::Log:
            if (event.logFlag == 'F' || event.logFlag == 'N') m_lastError = event.text;
            return false;
        case MgmtEvent::Kind::Fatal:
            m_fatal = event.text;
            return false;
        case MgmtEvent::Kind::ByteCount:
            if (s.bytesIn == event.bytesIn && s.bytesOut == event.bytesOut) return false;
            s.bytesIn = event.bytesIn;
            s.bytesOut = event.bytesOut;
            // The counts are stored in every active phase but reported as a change only while
            // connected.
            return s.phase == Phase::Connected;
        case MgmtEvent::Kind::State:
            break;
        default:
            return false;
    }

    if (event.name == "CONNECTED") {
        // A repeated CONNECTED keeps the first time; one after a reconnect sets it anew.
        if (s.phase != Phase::Connected) s.connectedAtMs = nowMs;
        s.phase = Phase::Connected;
        s.localIp = event.localIp;
        s.step.clear();
        s.reason.clear();
        // Errors logged on the way up must not be given as the cause of a later exit.
        m_lastError.clear();
        m_deadlineMs = 0;
        return true;
    }
    if (event.name == "EXITING") return false;  // the exit itself tells
    if (event.name == "RECONNECTING") {
        // Only the loss of a connection arms the deadline. Lost at 100000 with a time-out of
        // 30000, it stays 130000 even if RECONNECTING comes again at 110000.
        if (s.phase == Phase::Connected) {
            s.phase = Phase::Reconnecting;
            m_deadlineMs = nowMs + m_timeoutMs;
            m_lastError.clear();
        }
        if (s.phase == Phase::Reconnecting) s.reason = event.text;
        s.step.clear();
        return true;
    }
    // One of the steps towards a connection.
    if (s.phase == Phase::Starting) s.phase = Phase::Connecting;
    if (s.phase == Phase::Connected) {  // a restart the program did not announce
        s.phase = Phase::Reconnecting;
        m_deadlineMs = nowMs + m_timeoutMs;
    }
    // `step` is empty after Start, CONNECTED and RECONNECTING, so a named step that changed the
    // phase above is not taken for a repeat.
    if (s.step == event.name) return false;
    s.step = event.name;
    return true;
}

bool Model::Exited(const ExitInfo& exit) {
    if (!IsActive()) return false;
    m_status.exitCode = exit.code;
    if (!m_fatal.empty()) return Fail(exit.killed ? FailCause::Killed : FailCause::Exited, m_fatal);
    // Without a fatal line a kill gets no text: an earlier logged error is not offered as its
    // reason.
    if (exit.killed) return Fail(FailCause::Killed, std::string());
    return Fail(FailCause::Exited, !m_lastError.empty() ? m_lastError : exit.outputLine);
}

bool Model::Tick(int64_t nowMs) {
    const int64_t deadline = Deadline();
    // Due at the deadline itself, not only after it. Failing changes the status alone; ending the
    // program is left to the caller.
    if (deadline == 0 || nowMs < deadline) return false;
    return Fail(FailCause::TimedOut, !m_fatal.empty() ? m_fatal : m_lastError);
}

}  // namespace Tunnel
