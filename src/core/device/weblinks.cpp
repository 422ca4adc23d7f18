/*
 * Builds two web addresses: the controller's own page from its IPv4 address, and the maker's site
 * kept in the settings store under one section/name key. The stored text is trimmed, and the
 * built-in default is used when it is empty or all blanks.
 */
#include "device/weblinks.h"

#include "common/ipv4.h"
#include "common/settings.h"
#include "device/connection.h"

#include <QSettings>
#include <QString>

namespace corvane {
namespace {

QString Key() { return QStringLiteral("%1/%2").arg(QLatin1String(kMakerWebSiteSection), QLatin1String(kMakerWebSiteName)); }

} // namespace

std::string ControllerWebAddress(std::uint32_t controllerAddress)
{
    return "http://" + DottedQuad(controllerAddress);
}

std::string MakerWebSite(const Settings& settings)
{
    // Reading does not change the store; Settings offers it only non-const.
    const QString stored = const_cast<Settings&>(settings).store().value(Key()).toString().trimmed();
    return stored.isEmpty() ? std::string(kDefaultMakerWebSite) : stored.toStdString();
}

void SetMakerWebSite(Settings& settings, const std::string& address)
{
    settings.store().setValue(Key(), QString::fromStdString(address));
}

} // namespace corvane
