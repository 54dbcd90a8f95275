#pragma once

#include <QDialog>
#include <QWidget>

#include "widgets/FramelessDrag.h"

#include <QAbstractButton>

// The two window bases of the program: a top-level widget and a dialog, both without a system frame,
// translucent around their drawn frame, and moved by dragging their title label.

class FramelessWidget : public QWidget {
    Q_OBJECT
public:
    explicit FramelessWidget(QWidget* parent = nullptr);

    const FramelessDrag& Drag() const { return m_drag; }

signals:
    void MoveWidgetSignal(QPoint pos);

protected slots:
    void MoveWidget(QPoint pos);

protected:
    // Call once the form is built; the label's size defines the grab area.
    void SetTitleLabel(QWidget* titleLabel) { m_drag.SetTitleLabel(titleLabel); }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    FramelessDrag m_drag;
};

class FramelessDialog : public QDialog {
    Q_OBJECT
public:
    explicit FramelessDialog(QWidget* parent = nullptr);

    const FramelessDrag& Drag() const { return m_drag; }

signals:
    void MoveWidgetSignal(QPoint pos);

protected slots:
    void MoveWidget(QPoint pos);

protected:
    void SetTitleLabel(QWidget* titleLabel) { m_drag.SetTitleLabel(titleLabel); }
    // With an OK button set, Escape no longer closes the dialog and Return/Enter click that button.
    void SetOkButton(QAbstractButton* okButton) { m_okButton = okButton; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FramelessDrag m_drag;
    QPointer<QAbstractButton> m_okButton;
};
