#include "core/startup/startupsplash.h"

#include "core/theme/darktheme.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace kelm {

StartupSplash::StartupSplash(const QColor &accent) : m_accent(accent), m_store(this)
{
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setTitle(QStringLiteral("KELM PRO"));
    const QSize size = screen() ? screen()->size() : QSize(1280, 720);
    // Created at the size it is shown at: its first expose then gets the whole picture.
    setGeometry(screen() ? screen()->geometry() : QRect(QPoint(0, 0), size));
    const qreal ratio = devicePixelRatio();
    m_page = QImage(size * ratio, QImage::Format_RGB32);
    m_page.setDevicePixelRatio(ratio);
    QPainter painter(&m_page);
    paintPage(painter, QRect(QPoint(0, 0), size), m_accent);
}

void StartupSplash::paintPage(QPainter &painter, const QRect &area, const QColor &accent)
{
    painter.fillRect(area, Qt::black);
    QFont font(buildDarkTheme(accent).fontFamily);
    font.setPixelSize(64);
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    const QString name = QStringLiteral("KELM PRO");
    const QFontMetrics metrics(font);
    // A column: the name, 18 px, a 220 x 4 bar; centred as a whole.
    constexpr int spacing = 18;
    const QSize bar(220, 4);
    const int height = metrics.height() + spacing + bar.height();
    const int top = area.center().y() - height / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(area.left(), top, area.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, name);
    QPainterPath path;
    path.addRoundedRect(QRectF(area.center().x() - bar.width() / 2.0, top + metrics.height() + spacing, bar.width(),
                               bar.height()),
                        2, 2);
    painter.fillPath(path, accent);
}

void StartupSplash::showAndWait(int maxMs)
{
    showFullScreen();
    QElapsedTimer clock;
    clock.start();
    while ((!m_painted || size() != screen()->size()) && clock.elapsed() < maxMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        paintNow();
    }
    // The picture must reach the display now, not when the event loop next runs.
    QGuiApplication::sync();
}

void StartupSplash::exposeEvent(QExposeEvent *)
{
    paintNow();
}

bool StartupSplash::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest) {
        paintNow();
        return true;
    }
    return QWindow::event(event);
}

void StartupSplash::paintNow()
{
    if (!isExposed())
        return;
    const QRect area(QPoint(0, 0), size());
    m_store.resize(size());
    m_store.beginPaint(area);
    {
        QPainter painter(m_store.paintDevice());
        if (m_page.deviceIndependentSize().toSize() == size())
            painter.drawImage(QPoint(0, 0), m_page);
        else
            paintPage(painter, area, m_accent);
    }
    m_store.endPaint();
    m_store.flush(area);
    m_painted = true;
}

} // namespace kelm
