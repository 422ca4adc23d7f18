/*
 * Builds the communications setup dialog and the four-octet IPv4 field it uses. The dialog reads
 * the chosen link back from its widgets. commPort is 0 for TCP/IP, or else the COM list index plus
 * one, and controllerAddress packs the octets with the first in the top byte. Changes to the radio
 * buttons or the port list call follow. It shows only the rows of the chosen kind and enables the
 * port settings button where PortSettingsEnabled allows. The TCP port reaches the settings only
 * when the caller calls storeTcpPort after acceptance.
 */
#include "device/commsetupdialog.h"

#include "comm/linesettings.h"
#include "common/settings.h"
#include "device/titlewidth.h"
#include "device/portsettingsdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace corvane::app {
namespace {

// Rows of the dialog's form.
constexpr int kSerialRow = 0;
// These row indices must match the order of the addRow calls in the constructor; reordering the
// rows would make follow hide the wrong one.
constexpr int kTcpRow = 1;

} // namespace

CIPAddressField::CIPAddressField(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // A dot label goes before every box but the first, giving four boxes and three dots.
    for (std::size_t i = 0; i < octets_.size(); ++i) {
        if (i > 0)
            row->addWidget(new QLabel(QStringLiteral("."), this));
        auto* box = new QSpinBox(this);
        box->setRange(0, 255);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setAlignment(Qt::AlignCenter);
        box->setObjectName(QStringLiteral("octet%1").arg(i));
        // The field filters its own boxes' key presses so that a typed dot can move focus.
        box->installEventFilter(this);
        octets_[i] = box;
        row->addWidget(box);
    }
    // Focus given to the field, for example through its label's buddy, lands in the first octet.
    setFocusProxy(octets_[0]);
}

std::uint32_t CIPAddressField::address() const
{
    std::uint32_t a = 0;
    // Each octet is shifted in turn; for example, 192, 168, 1, 20 gives 0xC0A80114.
    for (QSpinBox* box : octets_)
        a = (a << 8) | static_cast<std::uint32_t>(box->value());
    return a;
}

void CIPAddressField::setAddress(std::uint32_t address)
{
    // Octet i is taken from bits 24-8i upward, and the mask keeps each in 0 to 255; for example,
    // 0xC0A80114 yields 192, 168, 1, 20.
    for (int i = 0; i < 4; ++i)
        octets_[static_cast<std::size_t>(i)]->setValue(static_cast<int>((address >> (24 - 8 * i)) & 0xFF));
}

bool CIPAddressField::eventFilter(QObject* watched, QEvent* event)
{
    // The dot is consumed rather than passed to the spin box. Focus jumps to the next octet with
    // its text selected, so typing replaces it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(".")) {
        for (std::size_t i = 0; i + 1 < octets_.size(); ++i) {
            if (watched == octets_[i]) {
                octets_[i + 1]->setFocus();
                octets_[i + 1]->selectAll();
                return true;
            }
        }
        return true; // no dot after the last octet
    }
    return QWidget::eventFilter(watched, event);
}

CCommSetupDialog::CCommSetupDialog(int commPort, std::uint32_t controllerAddress, Settings& settings,
                                   QWidget* parent)
    : QDialog(parent), settings_(settings)
{
    setWindowTitle(QStringLiteral("Pellion.net Communications Setup"));
    auto* layout = new QVBoxLayout(this);

    auto* kind = new QGroupBox(QStringLiteral("Connection"), this);
    auto* kindRow = new QHBoxLayout(kind);
    serial_ = new QRadioButton(QStringLiteral("&Serial"), kind);
    serial_->setObjectName(QStringLiteral("serial"));
    tcp_ = new QRadioButton(QStringLiteral("TCP/&IP"), kind);
    tcp_->setObjectName(QStringLiteral("tcp"));
    kindRow->addWidget(serial_);
    kindRow->addWidget(tcp_);
    kindRow->addStretch(1);
    layout->addWidget(kind);

    // Serial: the COM port and its line settings; TCP/IP: the port the
    // controller listens on. Both: the controller's address.
    form_ = new QFormLayout;
    port_ = new QComboBox(this);
    port_->setObjectName(QStringLiteral("port"));
    const std::vector<std::string>& choices = CommPortChoices();
    for (std::size_t n = 1; n < choices.size(); ++n) // the first is TCP/IP, chosen above
        port_->addItem(QString::fromStdString(choices[n]));
    // Index n-1 holds COM n. A port outside the list, or 0 for TCP/IP, selects the first entry.
    port_->setCurrentIndex(commPort >= 1 && commPort <= port_->count() ? commPort - 1 : 0);
    portSettings_ = new QPushButton(QStringLiteral("Comm Port Se&ttings..."), this);
    portSettings_->setObjectName(QStringLiteral("portSettings"));
    // Not auto-default, so the button does not become the default when focused and take the Enter
    // key.
    portSettings_->setAutoDefault(false);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(port_, 1);
    portRow->addWidget(portSettings_);
    auto* portLabel = new QLabel(QStringLiteral("&Port:"), this);
    portLabel->setBuddy(port_);
    form_->addRow(portLabel, portRow);

    tcpPort_ = new QSpinBox(this);
    tcpPort_->setObjectName(QStringLiteral("tcpPort"));
    tcpPort_->setRange(1, 65535);
    // Filled from the user's setting, not the document. The spin box clamps a stored value outside
    // 1 to 65535.
    tcpPort_->setValue(settings_.value(settings::ControllerTcpPort));
    auto* tcpLabel = new QLabel(QStringLiteral("TCP po&rt:"), this);
    tcpLabel->setBuddy(tcpPort_);
    auto* tcpRow = new QHBoxLayout;
    tcpRow->addWidget(tcpPort_);
    tcpRow->addStretch(1);
    form_->addRow(tcpLabel, tcpRow);

    address_ = new CIPAddressField(this);
    address_->setObjectName(QStringLiteral("controllerAddress"));
    address_->setAddress(controllerAddress);
    auto* addressLabel = new QLabel(QStringLiteral("Controller &address:"), this);
    addressLabel->setBuddy(address_);
    form_->addRow(addressLabel, address_);
    layout->addLayout(form_);

    note_ = new QLabel(QStringLiteral("(For a serial connection, only the last octet in the IP address is used)"), this);
    note_->setWordWrap(true);
    layout->addWidget(note_);
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    (commPort == 0 ? tcp_ : serial_)->setChecked(true);
    // Connected only after the initial radio choice is set, so that choice does not call follow
    // early; follow is run once by hand below.
    connect(serial_, &QRadioButton::toggled, this, &CCommSetupDialog::follow);
    // A port change recomputes whether the port settings button is enabled.
    connect(port_, &QComboBox::currentIndexChanged, this, &CCommSetupDialog::follow);
    connect(portSettings_, &QPushButton::clicked, this, &CCommSetupDialog::openPortSettings);
    follow();
    KeepTitleWhole(*this);
}

void CCommSetupDialog::follow()
{
    const bool serial = serial_->isChecked();
    // Hidden rows keep their values, so switching the kind and back restores what was typed.
    form_->setRowVisible(kSerialRow, serial);
    form_->setRowVisible(kTcpRow, !serial);
    note_->setVisible(serial);
    portSettings_->setEnabled(PortSettingsEnabled(commPort()));
}

// A serial choice maps the list index to the COM number; for example, index 2 gives COM 3.
int CCommSetupDialog::commPort() const { return tcp_->isChecked() ? 0 : port_->currentIndex() + 1; }

std::uint32_t CCommSetupDialog::controllerAddress() const { return address_->address(); }

int CCommSetupDialog::tcpPort() const { return tcpPort_->value(); }

void CCommSetupDialog::storeTcpPort() const
{
    // Writes only for TCP/IP and only on a change, so a serial choice never alters the stored TCP
    // port.
    if (commPort() == 0 && tcpPort() != settings_.value(settings::ControllerTcpPort))
        settings_.setValue(settings::ControllerTcpPort, tcpPort());
}

void CCommSetupDialog::openPortSettings()
{
    // Applies the same rule that follow uses for the button before opening the dialog.
    if (!PortSettingsEnabled(commPort()))
        return;
    CPortSettings dialog(commPort(), settings_, this);
    dialog.exec();
}

} // namespace corvane::app
