#include "art.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {
QPixmap render(const QString &resource, QSize size, qreal ratio)
{
    QSvgRenderer renderer(resource);
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}
} // namespace

QIcon Art::productIcon()
{
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(render(QStringLiteral(":/art/tevo-phonebot.svg"), QSize(side, side), 1.0));
    return icon;
}

QPixmap Art::productLogo(qreal devicePixelRatio)
{
    return render(QStringLiteral(":/art/tevo-logo.svg"), QSize(100, 100), devicePixelRatio);
}
