// The QSerialPort link: 8N1 without flow control, as the grbl family and Marlin expect, and the
// port's errors in plain words.
#include "ui/serial_link.h"

#include "machine/serial_settings.h"

namespace korvex {

// Carries bytes between a serial port and whoever holds the link. open() sets up the port and
// returns the reason if it fails, arriving bytes leave through received(), and failed() turns an
// error that ends an open port into lost(). Both kinds of failure get their words here, with the
// port's name and the system's own detail passed along.
QString serialErrorText(const QString& port, QSerialPort::SerialPortError error,
                        const QString& detail) {
    const std::string name = port.toStdString();
    auto words = [&](PortTrouble trouble) {
        return QString::fromStdString(portTroubleText(trouble, name, detail.toStdString()));
    };
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return words(PortTrouble::NoSuchPort);
    case QSerialPort::PermissionError:
        return words(PortTrouble::BusyOrDenied);
    case QSerialPort::OpenError:
        return words(PortTrouble::AlreadyOpen);
    case QSerialPort::ResourceError:
        return words(PortTrouble::Gone);
    default:
        return words(PortTrouble::Other);
    }
}

QtSerialLink::QtSerialLink(QObject* parent) : SerialLink(parent), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, [this] { Q_EMIT received(port_->readAll()); });
    connect(port_, &QSerialPort::errorOccurred, this, &QtSerialLink::failed);
}

std::optional<QString> QtSerialLink::open(const QString& port, qint32 baud) {
    // QSerialPort refuses to open a port that is already open, so a link in use is closed first
    // and can be reopened directly.
    close();
    port_->setPortName(port);
    port_->setBaudRate(baud);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        // The reason is read before clearError(), which would wipe it.
        const QString why = serialErrorText(port, port_->error(), port_->errorString());
        port_->clearError();
        return why;
    }
    return std::nullopt;
}

void QtSerialLink::write(const QByteArray& bytes) {
    if (port_->isOpen() && !bytes.isEmpty())
        port_->write(bytes);
}

void QtSerialLink::close() {
    if (port_->isOpen())
        port_->close();
    port_->clearError();
}

void QtSerialLink::failed(QSerialPort::SerialPortError error) {
    // Only errors of an open port end it; open() reports its own.
    if (!port_->isOpen())
        return;
    // Other errors, a timeout for instance, leave the port open and are not reported.
    if (error != QSerialPort::ResourceError && error != QSerialPort::DeviceNotFoundError &&
        error != QSerialPort::PermissionError)
        return;
    // The text is taken while the error still stands, and the port is closed before lost() goes
    // out, so a slot may call open() again at once.
    const QString why = serialErrorText(port_->portName(), error, port_->errorString());
    port_->close();
    Q_EMIT lost(why);
}

} // namespace korvex
