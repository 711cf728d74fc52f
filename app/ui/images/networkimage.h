#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

namespace kelm {

// Draws one network image, always centred, covering the item or contained in it, clipped to
// rounded corners. It only reports how loading goes (status); NetworkImageBox turns that
// into placeholder, fades and fallback. Painted rather than a texture node so that the
// rounded clip works with every scene graph backend, the software one included.
class NetworkImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int cacheWidth READ cacheWidth WRITE setCacheWidth NOTIFY cacheWidthChanged)
    Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // True when the image arrived after a visible loading phase (it then fades in).
    // Notified before status, so that a fade bound to it is in place when the status flips.
    Q_PROPERTY(bool arrivedLate READ arrivedLate NOTIFY arrivedLateChanged)
    Q_PROPERTY(bool showsFallback READ showsFallback NOTIFY statusChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY statusChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    // Only the top corners rounded (an image above a caption).
    Q_PROPERTY(bool squareBottom READ squareBottom WRITE setSquareBottom NOTIFY shapeChanged)

public:
    enum class Fit { Cover, Contain };
    Q_ENUM(Fit)
    enum class Status { Empty, Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit NetworkImage(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    int cacheWidth() const { return m_cacheWidth; }
    void setCacheWidth(int width);
    Fit fit() const { return m_fit; }
    void setFit(Fit fit);
    Status status() const { return m_status; }
    bool arrivedLate() const { return m_arrivedLate; }
    bool showsFallback() const { return m_status == Status::Empty || m_status == Status::Failed; }
    QSize imageSize() const { return m_image.size(); }
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool squareBottom() const { return m_squareBottom; }
    void setSquareBottom(bool on);

    void paint(QPainter *painter) override;

    // Where the image goes inside a box of `box` size, and which part of it shows.
    static QRectF targetRect(const QSizeF &box, const QSize &image, Fit fit);
    static QRectF sourceRect(const QSizeF &box, const QSize &image, Fit fit);

Q_SIGNALS:
    void sourceChanged();
    void cacheWidthChanged();
    void fitChanged();
    void statusChanged();
    void arrivedLateChanged();
    void shapeChanged();

protected:
    void componentComplete() override;

private:
    void reload();
    void setState(Status status, QImage image, bool arrivedLate);
    QCoro::Task<> loadAsync(quint64 generation, QString source, int cacheWidth,
                            std::weak_ptr<const void> interest);

    QString m_source;
    int m_cacheWidth = 300;
    Fit m_fit = Fit::Cover;
    Status m_status = Status::Empty;
    bool m_arrivedLate = false;
    QImage m_image;
    qreal m_radius = 0;
    bool m_squareBottom = false;
    quint64 m_generation = 0;
    // Alive while this item waits for its image; lets the loader drop a fetch nobody sees.
    std::shared_ptr<int> m_interest;
};

} // namespace kelm
