#pragma once
// "Pellion.net Communications Setup": a serial or a TCP/IP link. Serial: the
// COM port, the way to its line settings, and the controller address of
// which only the last octet is used. TCP/IP: the controller's IPv4 address
// and the TCP port. The document keeps the port number (0 = TCP/IP, n = COM n)
// and the 32-bit address; the TCP port is a setting of this user, kept with
// the serial line settings.

#include <QDialog>
#include <QWidget>

#include <array>
#include <cstdint>

class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace corvane {
class Settings;
}

namespace corvane::app {

// An IPv4 address typed as four octets; "." moves on to the next one.
class CIPAddressField : public QWidget {
    Q_OBJECT
public:
    explicit CIPAddressField(QWidget* parent = nullptr);

    // First octet in the most significant byte.
    std::uint32_t address() const;
    void setAddress(std::uint32_t address);
    QSpinBox* octet(int index) const { return octets_[static_cast<std::size_t>(index)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QSpinBox*, 4> octets_{};
};

class CCommSetupDialog : public QDialog {
    Q_OBJECT
public:
    CCommSetupDialog(int commPort, std::uint32_t controllerAddress, Settings& settings, QWidget* parent = nullptr);

    // 0 = TCP/IP, n = COM n.
    int commPort() const;
    std::uint32_t controllerAddress() const;
    // The TCP port of a TCP/IP link.
    int tcpPort() const;
    // Keeps the TCP port in the settings when a TCP/IP link was chosen.
    void storeTcpPort() const;

    QRadioButton* serialChoice() const { return serial_; }
    QRadioButton* tcpChoice() const { return tcp_; }
    // "Com 1" to "Com 99".
    QComboBox* portList() const { return port_; }
    CIPAddressField* addressField() const { return address_; }
    QSpinBox* tcpPortField() const { return tcpPort_; }
    QPushButton* portSettingsButton() const { return portSettings_; }
    // "(For a serial connection, only the last octet in the IP address is used)"
    QLabel* serialAddressNote() const { return note_; }

private:
    void openPortSettings();
    // Shows the fields of the chosen kind of link.
    void follow();

    Settings& settings_;
    QRadioButton* serial_;
    QRadioButton* tcp_;
    QComboBox* port_;
    CIPAddressField* address_;
    QSpinBox* tcpPort_;
    QPushButton* portSettings_;
    QLabel* note_;
    QFormLayout* form_;
};

} // namespace corvane::app
