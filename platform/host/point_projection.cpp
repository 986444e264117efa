/*
 * Turns two spatial references into a PROJ transformation and runs points or rectangles through
 * it. Open must come first and its result must be checked: a null transform_ means identity, so
 * after a failed first Open the Apply methods would answer true and change nothing.
 */
#include "host/point_projection.h"

#include <proj.h>

#include <cmath>
#include <new>
#include <string>

#include "com/bstr.h"
#include "host/coordinate_systems.h"
#include "qmbase/string.h"

namespace platform {

// The destructor takes any half-built state. The PJ goes before the context it was created in.
struct PointProjection::Transform {
  PJ_CONTEXT* context = nullptr;
  PJ* pj = nullptr;
  ~Transform() {
    if (pj) proj_destroy(pj);
    if (context) proj_context_destroy(context);
  }
};

namespace {

// Copies the text to UTF-8 and frees the BSTR. An empty text counts as a failure.
bool TextOf(ISpatialReference* reference, std::string& out) {
  const auto exported = QueryAs<IProjectionTextExport>(reference);
  BSTR text = nullptr;
  if (!exported || FAILED(exported->ExportToText(&text, nullptr)) || text == nullptr) return false;
  out = qm::Utf16ToUtf8(BstrView(text));
  SysFreeString(text);
  return !out.empty();
}

}  // namespace

HRESULT PointProjection::Open(ISpatialReference* from, ISpatialReference* to) {
  if (from == nullptr || to == nullptr) return E_POINTER;
  if (from == to) return S_OK;
  std::string from_text, to_text;
  if (!TextOf(from, from_text) || !TextOf(to, to_text)) return E_FAIL;
  if (from_text == to_text) return S_OK;
  auto* transform = new (std::nothrow) Transform;
  if (transform == nullptr) return E_OUTOFMEMORY;
  transform->context = proj_context_create();
  if (transform->context) proj_log_level(transform->context, PJ_LOG_NONE);
  PJ* source = transform->context ? proj_create(transform->context, from_text.c_str()) : nullptr;
  PJ* target = transform->context ? proj_create(transform->context, to_text.c_str()) : nullptr;
  // The two systems are needed only to build the transformation and are destroyed right after it.
  PJ* raw = source && target ? proj_create_crs_to_crs_from_pj(transform->context, source, target, nullptr, nullptr) : nullptr;
  if (source) proj_destroy(source);
  if (target) proj_destroy(target);
  if (raw) {
    // Longitude (or easting) first on both sides, whatever the systems' axis order.
    transform->pj = proj_normalize_for_visualization(transform->context, raw);
    // Normalising returns a new object or null, so the raw one is released in both cases.
    proj_destroy(raw);
  }
  // One exit for every PROJ failure above: context, either system, their relation or the
  // normalising.
  if (transform->pj == nullptr) {
    delete transform;
    return E_FAIL;
  }
  transform_ = transform;
  return S_OK;
}

PointProjection::~PointProjection() { delete transform_; }

bool PointProjection::Apply(double& x, double& y) const {
  if (transform_ == nullptr) return true;
  PJ_COORD in = proj_coord(x, y, 0, 0);
  const PJ_COORD out = proj_trans(transform_->pj, PJ_FWD, in);
  // PROJ reports a point it cannot transform as infinite coordinates.
  if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y)) return false;
  x = out.xy.x;
  y = out.xy.y;
  return true;
}

bool PointProjection::ApplyBounds(double& xmin, double& ymin, double& xmax, double& ymax) const {
  if (transform_ == nullptr) return true;
  double out_xmin = 0, out_ymin = 0, out_xmax = 0, out_ymax = 0;
  // 21 is the number of points added along each edge, because a straight edge may become a curve
  // whose extremes lie between the corners.
  if (!proj_trans_bounds(transform_->context, transform_->pj, PJ_FWD, xmin, ymin, xmax, ymax, &out_xmin, &out_ymin,
                         &out_xmax, &out_ymax, 21))
    return false;
  xmin = out_xmin;
  ymin = out_ymin;
  xmax = out_xmax;
  ymax = out_ymax;
  return true;
}

}  // namespace platform
