/*
 * Sets the organization and application names Qt uses for its settings, and the application
 * version read from the running executable's version information.
 */
#include "application_setup.h"

#include <QCoreApplication>

#include "version_info.h"

namespace tarv {

void DescribeApplication(QCoreApplication& application) {
    application.setOrganizationName(QStringLiteral("tarv"));
    application.setApplicationName(QStringLiteral("tarvPPDemo"));
    const TVersionInfo version(QCoreApplication::applicationFilePath());
    application.setApplicationVersion(TVersionInfo::VersionToLongString(version.FileVersion()));
}

}  // namespace tarv
