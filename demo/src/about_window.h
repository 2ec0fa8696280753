// The About window: the program, its version and build kind, the maker and
// links to the maker's web page, forum and mail.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace tarv {

class TfAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfAbout(QWidget* parent = nullptr);

    bool International = false;
    QString AppID;
    QString AppType;
    // The program file whose version is shown; empty: this program's own.
    QString ProgramFile;

    // The address the mail link opens for an application title: subject and
    // body percent-encoded, so "&", "?", "#" and non-ASCII letters arrive intact.
    static QString MailAddress(const QString& applicationTitle);
    // "major.minor.release   [ type ]" of the given program file.
    static QString VersionText(const QString& programFile, const QString& appType);

    // Captions on the left, values on the right.
    QLabel* lCApplication;
    QLabel* lCVersion;
    QLabel* lCAuthor;
    QLabel* lCUpdate;
    QLabel* lCWeb;
    QLabel* lCForum;
    QLabel* lCMail;
    QLabel* lCPhone;
    QLabel* lApplication;
    QLabel* lVersion;
    QLabel* lAuthor;
    QLabel* lUpdate;
    QLabel* lWeb;
    QLabel* lForum;
    QLabel* lMail;
    QLabel* lPhone;
    QLabel* iLogo;
    QPushButton* bOk;

    // Acts on a click on one of the window's controls (or the window).
    void FormClick(QObject* clicked);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FormShow();
};

}  // namespace tarv
