#pragma once

#include <QObject>

// One request to a box, run once on the queue's worker thread and deleted there right after. Signals
// emitted from Execute() reach receivers on other threads as queued calls carrying copies of their
// arguments, so nobody touches the job once it is gone.
class BoxJob : public QObject {
public:
    BoxJob() = default;
    ~BoxJob() override;

    virtual void Execute() = 0;

    // Called by the queue, from another thread and at any time before or while Execute() runs, when it
    // is being stopped. A job that waits for the user must stop waiting (the answer becomes a
    // cancellation) so that the stop cannot hang. Must not block.
    virtual void Cancel();
};
