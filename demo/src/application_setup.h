#pragma once

class QCoreApplication;

namespace tarv {

// Names the application for its configuration file (~/.config/tarv/
// tarvPPDemo.conf) and gives it the program file's version. It sets no
// display name: the window system would append that to every window's
// title, and each window's title is its own.
void DescribeApplication(QCoreApplication& application);

}  // namespace tarv
