#pragma once

#include <QVector>

#include "widgets/FramelessWindow.h"
#include "server/ServerRecords.h"

namespace Ui {
class UserAssociateDlg;
}

// Lists the users a box may be bound to with a check box each; after acceptance it holds only the records whose binding
// was toggled.
class UserAssociateDlg : public FramelessDialog {
    Q_OBJECT
public:
    explicit UserAssociateDlg(QVector<stUsrAssocData> data, QWidget* parent = nullptr);
    ~UserAssociateDlg() override;

    QVector<stUsrAssocData> GetAssocData() const { return m_data; }

public slots:
    void accept() override;

private:
    Ui::UserAssociateDlg* m_ui;
    QVector<stUsrAssocData> m_data;
};
