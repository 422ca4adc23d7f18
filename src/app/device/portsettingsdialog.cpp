/*
 * Edits the line settings of one COM number: speed, data/parity and protocol as list indices, plus
 * the device path the number maps to. The stored choice is loaded on construction and written back
 * only in accept, so Cancel changes nothing. The device list offers the serial ports Qt detects,
 * each carrying its system path as item data, and also accepts a typed path.
 */
#include "device/portsettingsdialog.h"

#include "common/settings.h"
#include "device/commsettings.h"
#include "device/titlewidth.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace corvane::app {
namespace {

// Builds a named combo box from the choices and selects the stored index, so the list order must
// match the stored values.
QComboBox* List(QWidget* parent, const char* name, const std::vector<std::string>& choices, int selected)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const std::string& choice : choices)
        box->addItem(QString::fromStdString(choice));
    box->setCurrentIndex(selected);
    return box;
}

} // namespace

QList<QPair<QString, QString>> DetectedSerialPorts()
{
    QList<QPair<QString, QString>> ports;
    // Pairs each port's system location with its description, in the order Qt reports them.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({info.systemLocation(), info.description()});
    return ports;
}

CPortSettings::CPortSettings(int comPort, Settings& settings, QWidget* parent)
    : QDialog(parent), comPort_(comPort), settings_(settings)
{
    setWindowTitle(QStringLiteral("Port Settings - Com%1").arg(comPort));
    const PortSettingsChoice stored = LoadPortSettings(settings, comPort);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    speed_ = List(this, "speed", PortSpeedChoices(), stored.speed);
    dataParity_ = List(this, "dataParity", DataParityChoices(), stored.dataParity);
    protocol_ = List(this, "protocol", ProtocolChoices(), stored.protocol);

    // The device behind this COM number: one of the detected ports, or a path typed in.
    device_ = new QComboBox(this);
    device_->setObjectName(QStringLiteral("device"));
    device_->setEditable(true);
    // NoInsert keeps typed text out of the list; devicePath reads it back from the edit text.
    device_->setInsertPolicy(QComboBox::NoInsert);
    const QString current = QString::fromStdString(settings.devicePath(comPort));
    for (const auto& [path, description] : DetectedSerialPorts())
        device_->addItem(description.isEmpty() ? path : QStringLiteral("%1  (%2)").arg(path, description), path);
    int index = device_->findData(current);
    // A stored path that is not among the detected ports is inserted first and selected, so it is
    // kept rather than replaced.
    if (index < 0) {
        device_->insertItem(0, current, current);
        index = 0;
    }
    device_->setCurrentIndex(index);

    form->addRow(QStringLiteral("&Speed:"), speed_);
    form->addRow(QStringLiteral("&Data/Parity:"), dataParity_);
    form->addRow(QStringLiteral("&Protocol:"), protocol_);
    form->addRow(QStringLiteral("De&vice:"), device_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    KeepTitleWhole(*this);
}

PortSettingsChoice CPortSettings::choice() const
{
    // Indices in list order, the same form that LoadPortSettings gave.
    return {speed_->currentIndex(), dataParity_->currentIndex(), protocol_->currentIndex()};
}

QString CPortSettings::devicePath() const
{
    // An edited text wins over the item's path; an unedited item gives its path.
    const QString typed = device_->currentText().trimmed();
    const int index = device_->currentIndex();
    // If the edit text still equals the item's text, the item's data gives the bare path, dropping
    // the shown description. Otherwise the typed text, trimmed, is used.
    if (index >= 0 && device_->itemText(index) == device_->currentText())
        return device_->itemData(index).toString();
    return typed;
}

void CPortSettings::accept()
{
    // The line settings are always stored, but the device path only when it is not blank, so
    // clearing the field keeps the previous path.
    StorePortSettings(settings_, comPort_, choice());
    const QString device = devicePath();
    if (!device.isEmpty())
        settings_.setDevicePath(comPort_, device.toStdString());
    QDialog::accept();
}

} // namespace corvane::app
