#pragma once

#include <QVector>

#include "widgets/FramelessWindow.h"
#include "server/ServerRecords.h"

namespace Ui {
class BoxAssociateDlg;
}

// Lists the boxes a user may be bound to with a check box each; after acceptance it holds only the records whose
// binding was toggled.
class BoxAssociateDlg : public FramelessDialog {
    Q_OBJECT
public:
    explicit BoxAssociateDlg(QVector<stBoxAssocData> data, QWidget* parent = nullptr);
    ~BoxAssociateDlg() override;

    QVector<stBoxAssocData> GetAssocData() const { return m_data; }

public slots:
    void accept() override;

private:
    Ui::BoxAssociateDlg* m_ui;
    QVector<stBoxAssocData> m_data;
};
