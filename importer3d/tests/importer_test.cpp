// The importer's model lists, walked the way the importer walks them.
#include <gtest/gtest.h>

#include "importer3d/U3DImporter.h"
#include "platform/hosts/e3d/Model.h"

using hostkit::e3d::Model;

TEST(U3DImporter, ListFindComparesWholeNamesByteForByte) {
    Model model;
    U3DMaterial& first = model.addMaterial("wood");
    model.addMaterial("Wood");
    U3DMaterial& again = model.addMaterial("wood");
    U3DMaterial& longer = model.addMaterial("wood2");
    U3DMaterial* head = model.model()->materials;
    EXPECT_EQ(list_find(head, "wood"), &first);  // the first of two equal names
    EXPECT_NE(list_find(head, "wood"), &again);
    EXPECT_EQ(list_find(head, "wood2"), &longer);
    EXPECT_EQ(list_find(head, "Wood")->next, &again);
    EXPECT_EQ(list_find(head, "woo"), nullptr);
    EXPECT_EQ(list_find(head, ""), nullptr);
    EXPECT_EQ(list_find(static_cast<U3DMaterial*>(nullptr), "wood"), nullptr);
    U3DMesh& mesh = model.addMesh("box", {0, 0, 0}, {}, {});
    EXPECT_EQ(list_find(model.model()->meshes, "box"), &mesh);
}
