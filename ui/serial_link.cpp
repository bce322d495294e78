// The QSerialPort link: 8N1 without flow control, as the grbl family and Marlin expect, and the
// port's errors in plain words.
#include "ui/serial_link.h"

namespace korvex {

QString serialErrorText(const QString& port, QSerialPort::SerialPortError error,
                        const QString& detail) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return port + QStringLiteral(": no such port");
    case QSerialPort::PermissionError:
        // Qt reports a port locked by another program and one this user may not open alike.
        return port + QStringLiteral(" is busy: another program has it open (or this user may "
                                     "not open it)");
    case QSerialPort::OpenError:
        return port + QStringLiteral(" is already open");
    case QSerialPort::ResourceError:
        return port + QStringLiteral(" has gone (unplugged?)");
    default:
        return port + QStringLiteral(": ") + detail;
    }
}

QtSerialLink::QtSerialLink(QObject* parent) : SerialLink(parent), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, [this] { Q_EMIT received(port_->readAll()); });
    connect(port_, &QSerialPort::errorOccurred, this, &QtSerialLink::failed);
}

std::optional<QString> QtSerialLink::open(const QString& port, qint32 baud) {
    close();
    port_->setPortName(port);
    port_->setBaudRate(baud);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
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
    if (error != QSerialPort::ResourceError && error != QSerialPort::DeviceNotFoundError &&
        error != QSerialPort::PermissionError)
        return;
    const QString why = serialErrorText(port_->portName(), error, port_->errorString());
    port_->close();
    Q_EMIT lost(why);
}

} // namespace korvex
