// Metafile loading and our record player.
#include "imaging/image_draw.h"
#include "imaging/image_stream.h"
#include "imaging/metafile.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

using namespace omx::imaging;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The offscreen platform must be chosen before the application object is built, so QPainter
    // can draw without a display; the static keeps it alive for every input.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    omx::imaging::MemoryImageStream stream(data, size);
    omx::imaging::TMetafile meta;
    if (!meta.loadFromStream(stream))
        return 0;
    // Only a metafile that loads is played, into a small white image, so every loaded one reaches
    // the record player.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    omx::imaging::PlayMetafile(meta, painter, QRect(0, 0, 64, 64));
    return 0;
}
