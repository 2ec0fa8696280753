// The update window: tells whether the server has a newer version, shows
// what is new, and installs it when the user confirms.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;

namespace tarv {

class TtarvUpdate;

class TfUpdate : public QDialog {
    Q_OBJECT

public:
    explicit TfUpdate(QWidget* parent = nullptr);

    QString AppID;
    QString AppType;

    QPlainTextEdit* mInfo;
    QToolButton* bUpdate;
    QToolButton* bIzlaz;
    QLabel* lNStatus;
    QLabel* lStatus;
    QProgressBar* pbUpdate;
    TtarvUpdate* tarvUpdate;

    // The update server's address: --update-url on the command line, else
    // the "Update/ServerUrl" entry of the program's configuration file.
    static QString ServerAddress();
    static void SetServerAddress(const QString& address);

public slots:
    void bUpdateClick();
    void bIzlazClick();
    // The status line: the text, wrapped onto two lines or elided, and in
    // full as the tooltip.
    void ShowStatus(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};

}  // namespace tarv
