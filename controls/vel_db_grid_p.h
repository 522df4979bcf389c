#pragma once

// What the grid's input and painting code share: the geometry of one paint
// or mouse event, a hit, and the background picture.

#include "controls/vel_db_grid.h"
#include "imaging/image_view.h"

#include <QImage>

#include <vector>

namespace omx::controls
{

// Where everything is, for one paint or one mouse event.
struct TVelDBGrid::Layout {
    int width = 0;
    int height = 0;
    int indicator = 0; // width of the indicator column with its line
    int titleHeight = 0; // title row height with its line, 0 without titles
    int rowPitch = 1; // row height plus line
    int rows = 0; // data rows: those that fit whole, at least one
    struct Col {
        int index; // into the model's columns
        int left;
        int right; // excluded; the line follows
    };
    std::vector<Col> cols; // frozen, then scrollable from m_leftCol
    int dataRight = 0; // right edge of the last drawn column's line
};

struct TVelDBGrid::Hit {
    enum Kind { None, Corner, Title, Indicator, Cell } kind = None;
    int col = -1; // model column
    int row = -1; // data row
    int colLeft = 0;
    int colRight = 0;
};

struct TVelDBGrid::Background {
    imaging::TTQImageView picture;
    QImage tile;
};

} // namespace omx::controls
