#pragma once

#include "theme/tokens.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// The pages of the kit gallery: each builds a column of controls.
struct GalleryPage {
    QString name;
    int width;
    std::function<void(QWidget* page)> build;  // fills `page` (which has a QVBoxLayout)
};

std::vector<GalleryPage> galleryPages();

// Builds `page` in `theme` off screen and grabs it.
QImage renderGalleryPage(const GalleryPage& page, quill::theme::FocusTheme theme);
