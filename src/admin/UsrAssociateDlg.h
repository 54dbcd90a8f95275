#pragma once

#include <QVector>

#include "FramelessWindow.h"
#include "ServerRecords.h"

namespace Ui {
class UsrAssociateDlg;
}

// Lists the users a box may be bound to with a check box each; after acceptance it holds only the records whose binding
// was toggled.
class UsrAssociateDlg : public FramelessDialog {
    Q_OBJECT
public:
    explicit UsrAssociateDlg(QVector<stUsrAssocData> data, QWidget* parent = nullptr);
    ~UsrAssociateDlg() override;

    QVector<stUsrAssocData> GetAssocData() const { return m_data; }

public slots:
    void accept() override;

private:
    Ui::UsrAssociateDlg* m_ui;
    QVector<stUsrAssocData> m_data;
};
