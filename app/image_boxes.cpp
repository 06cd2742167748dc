/*
 * Turns two image notices into message boxes, only one with an explicit owner.
 */
#include "app/image_boxes.h"

#include "ui/message_box.h"

void ImageBoxes::UnknownFile() { ui::AppMessageBox("File unknown", ui::MB_OK); }

void ImageBoxes::InvalidImage() { ui::MessageBox(m_owner, kInvalidImageText, kInvalidImageCaption, ui::MB_OK); }
