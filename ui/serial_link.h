// The machine panel's byte pipe to a controller: an abstract link that tests replace, and the
// QSerialPort one the window uses.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <optional>

namespace korvex {

class SerialLink : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;
    ~SerialLink() override = default;

    // Opens `port` at `baud`: none, or why it could not be opened, in plain words.
    virtual std::optional<QString> open(const QString& port, qint32 baud) = 0;
    virtual void write(const QByteArray& bytes) = 0;
    virtual void close() = 0;

  Q_SIGNALS:
    void received(const QByteArray& bytes);
    // The open port has gone (unplugged, taken away by the system); it is closed.
    void lost(const QString& why);
};

// Why `port` could not be opened, or went, from QSerialPort's error: "PORT: no such port".
QString serialErrorText(const QString& port, QSerialPort::SerialPortError error,
                        const QString& detail);

class QtSerialLink : public SerialLink {
    Q_OBJECT

  public:
    explicit QtSerialLink(QObject* parent = nullptr);

    std::optional<QString> open(const QString& port, qint32 baud) override;
    void write(const QByteArray& bytes) override;
    void close() override;

  private:
    void failed(QSerialPort::SerialPortError error);

    QSerialPort* port_;
};

} // namespace korvex
