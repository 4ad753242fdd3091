#pragma once

#include <QWidget>

// White band at the top of the window: title, version and picture.
class WindowHeader : public QWidget
{
    Q_OBJECT

public:
    explicit WindowHeader(QWidget* parent = nullptr);
};
