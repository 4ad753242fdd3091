/*
 * Lays out the white band as one row of labels, each owned by the header widget.
 */
#include "WindowHeader.h"

#include "StickwriterVersion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPixmap>

WindowHeader::WindowHeader(QWidget* parent) : QWidget(parent)
{
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white, Qt::SolidPattern));
    setPalette(pal);
    // A child widget does not paint its palette's background by default; without this the white
    // brush would not show.
    setAutoFillBackground(true);

    auto* layout = new QHBoxLayout(this);
    auto* title = new QLabel(tr("Tavrolix USB Creator Tool"), this);
    title->setObjectName("headerTitle");
    QFont titleFont = title->font();
    titleFont.setPointSize(14);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    auto* version = new QLabel(QString::fromLatin1(StickwriterVersion), this);
    version->setObjectName("headerVersion");
    QFont versionFont = version->font();
    versionFont.setPointSize(10);
    version->setFont(versionFont);
    version->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    auto* picture = new QLabel(this);
    picture->setObjectName("headerPicture");
    picture->setPixmap(QPixmap(":/qrv/Header"));
    picture->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Spare width is shared 1:1:2, so the picture gets about half of the row and each text about a
    // quarter.
    layout->addWidget(title, 1);
    layout->addWidget(version, 1);
    layout->addWidget(picture, 2);
}
