#pragma once

// A grid widget over table T (id, name, ok; 500 rows, name "row <id>", ok
// id % 2) of a temporary SQLite database, 300 x 200 pixels and not shown:
// what the grid widget tests share.

#include "base/temp_files.h"
#include "controls/vel_db_grid.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "tests/gui/widgets_application.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace omx::controls
{

class GridWidget : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { omx::test::ensureWidgetsApplication(); }

    void SetUp() override
    {
        const std::string path = (m_dir.path() / "t.sqlite").string();
        db::createDatabaseFile(path);
        m_conn = std::make_unique<db::Connection>(path);
        std::string sql = "CREATE TABLE T (id INTEGER PRIMARY KEY, name TEXT, ok BOOLEAN);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                          " WHERE i < 500) INSERT INTO T SELECT i, 'row ' || i, i % 2 FROM n;";
        m_conn->executeScript(sql);
        m_ds = std::make_unique<db::Dataset>(*m_conn);
        m_ds->openTable("T");
        m_grid = std::make_unique<TVelDBGrid>(m_model);
        m_grid->resize(300, 200);
        m_grid->setDataset(m_ds.get());
    }

    void TearDown() override
    {
        m_grid.reset();
        m_ds.reset();
        m_conn.reset();
    }

    QImage paint()
    {
        QImage image(m_grid->viewport()->size(), QImage::Format_RGB32);
        QPainter p(&image);
        m_grid->paintGrid(p);
        return image;
    }

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(m_grid.get(), &e);
    }

    // The top left pixel inside the cell of column `col` in data row `row`
    // (0: the first row shown).
    QPoint cellPoint(int col, int row) const
    {
        int x = m_model.indicatorWidth();
        for (int c = 0; c < col; ++c)
            x += m_model.columns()[static_cast<std::size_t>(c)].width + m_model.colLineWidth();
        const int y = m_model.TitleRowHeight + m_model.rowLineWidth()
            + row * (m_model.RowsHeight + m_model.rowLineWidth());
        return { x + 2, y + 2 };
    }

    // A left press and release at a viewport position.
    void click(const QPoint& pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        for (const auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            QMouseEvent e(type, QPointF(pos), QPointF(m_grid->viewport()->mapToGlobal(pos)),
                Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                mods);
            QApplication::sendEvent(m_grid->viewport(), &e);
        }
    }

    TempDir m_dir = TempDir::create("grid");
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::Dataset> m_ds;
    TVelGridModel m_model;
    std::unique_ptr<TVelDBGrid> m_grid;
};

} // namespace omx::controls
