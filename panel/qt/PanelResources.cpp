/*
 * Loads the panel's images by number from the compiled-in resources, registering them before the
 * first lookup.
 */
#include "PanelResources.h"

#include <QString>

// Stays outside the namespace because Q_INIT_RESOURCE declares a function that has to be global.
static void RegisterPanelQrc()
{
    Q_INIT_RESOURCE(panel);
}

namespace tavopanel {

void InitPanelResources()
{
    static const bool registered = (RegisterPanelQrc(), true);
    (void)registered;
}

QPixmap PanelBitmap(int resource)
{
    InitPanelResources();
    return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(resource));
}

QIcon PanelIcon()
{
    InitPanelResources();
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/128-%1.png").arg(size));
    return icon;
}

} // namespace tavopanel
