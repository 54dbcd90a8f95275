#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// The busy overlay: covers its parent, stays invisible for a show delay, then draws a spinning ring of
// segments with a text at its centre, and closes itself when its lifetime has run out.
class BusyWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxStep = 40;
    static constexpr int kTickMs = 100;

    BusyWidget(QWidget* parent, const QString& text, int step);
    ~BusyWidget() override;

    void SetText(const QString& text);
    void SetDelay(int ms) { m_delay = ms; }
    void SetLifetime(int ms) { m_lifetime = ms; }

    int Angle() const { return m_angle; }
    int Step() const { return m_step; }
    int Delay() const { return m_delay; }
    int Lifetime() const { return m_lifetime; }
    QString Text() const { return m_text; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_angle = 0;
    int m_step;
    int m_delay = 500;
    int m_lifetime = 20000;
    QString m_text;
};

// A page's single busy overlay, created on first use and reused; `lifetimeMs` is what a shown overlay
// lives when the caller gives a delay (the login page 30000 ms, the administrator page 20000 ms).
class BusyOverlay {
public:
    BusyOverlay(QWidget* page, int lifetimeMs) : m_page(page), m_lifetime(lifetimeMs) {}
    ~BusyOverlay() { Close(); }
    BusyOverlay(const BusyOverlay&) = delete;
    BusyOverlay& operator=(const BusyOverlay&) = delete;

    // A delay of -1 keeps the delay and lifetime the overlay already has.
    void Show(const QString& text, int delayMs);
    void Close();

    BusyWidget* Widget() const { return m_widget; }

private:
    QWidget* m_page;
    int m_lifetime;
    QPointer<BusyWidget> m_widget;
};
