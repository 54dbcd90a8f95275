#pragma once

#include <QLineEdit>

// Input for one dotted IPv4 address: four octet fields side by side with dots drawn between them. The
// control itself is a read-only line edit that only provides the frame and background.
class IPAddressCtrl : public QLineEdit {
    Q_OBJECT
public:
    explicit IPAddressCtrl(QWidget* parent = nullptr);

    // Empty when all four fields are empty; otherwise the four fields joined by dots, an empty one as "0".
    QString IPText() const;
    // Takes an empty text (clears the fields) or a dotted address; ignores anything else.
    void SetIPText(const QString& text);
    void SetIPEnabled(bool bEnable);

    static constexpr int kFieldCount = 4;
    QLineEdit* Field(int index) const { return m_fields[index]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // True when the key was dealt with here and must not reach the field.
    bool HandleKey(int index, int key, const QString& text);
    void FocusField(int index, bool atEnd);

    QLineEdit* m_fields[kFieldCount] = {};
};
