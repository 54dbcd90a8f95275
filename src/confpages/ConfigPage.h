#pragma once

#include <QString>
#include <QWidget>

class BoxRpcClient;
class BoxJob;
class VPNRpcObject;

// What a page of the local configuration dialog asks of the dialog that holds it: the connected box, the
// worker that runs requests to it, and the busy cover and status line the pages share.
class PageHost {
public:
    virtual BoxRpcClient* Client() = 0;
    virtual QString ConnectedAddress() const = 0;
    // Runs msg on the worker; the worker owns it.
    virtual void Post(BoxJob* msg) = 0;
    // Answers a request that asks for the box's project password.
    virtual void AskPasswd(VPNRpcObject* obj) = 0;
    virtual void ShowBusy() = 0;
    virtual void CloseBusy() = 0;
    virtual void SetStatus(const QString& text) = 0;
    // Whether page is the tab on show.
    virtual bool Shows(const QWidget* page) const = 0;

protected:
    ~PageHost() = default;
};

// A tab of the local configuration dialog: it reads from the box what it shows when it comes on show.
class ConfigPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The dialog that holds the page, set when the dialog takes the page in.
    void SetHost(PageHost* host) { m_host = host; }
    // The page came on show with the box online.
    virtual void Activate() = 0;
    // The box went away: what the page shows is no longer the box's.
    virtual void ResetUI() {}

protected:
    PageHost* Host() const { return m_host; }

private:
    PageHost* m_host = nullptr;
};
