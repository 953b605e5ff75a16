// The teapot as glutSolidTeapot(size) draws it in freeglut 3: each Bezier patch
// of teapot-data.js evaluated on an 8 x 8 grid of points with the normal from
// the cross product of the two tangents, the lid's top and the bottom's centre
// given straight normals (the tangents vanish there), the first six patches
// copied into the other three quarters and the last four mirrored, and each grid
// cell drawn as two triangles.

import { CONTROL_POINTS, PATCHES } from './teapot-data.js';

const GRID = 8;
// The data's teapot stands on z = 0 with its top at 3.15: lowered by half of
// that and halved, it is centred on the origin, and stands on y.
const CENTRE_HEIGHT = 1.575;
// The patches (by index) whose first row of normals points straight up or down.
const TOP_OF_LID = 3;
const CENTRE_OF_BOTTOM = 5;
const TURNED_PATCHES = 6;

// The cubic Bernstein polynomials at t, and their derivatives.
function bernstein(t) {
  const s = 1 - t;
  return {
    value: [s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t],
    slope: [-3 * s * s, 3 * s * s - 6 * t * s, 6 * t * s - 3 * t * t, 3 * t * t],
  };
}

// The patch's grid of points and unit normals, row by row.
function evaluate(points, straightNormal) {
  const positions = [];
  const normals = [];
  const steps = Array.from({ length: GRID }, (_, k) => bernstein(k / (GRID - 1)));
  for (let u = 0; u < GRID; u++) {
    for (let v = 0; v < GRID; v++) {
      const p = [0, 0, 0];
      const along = [0, 0, 0];
      const across = [0, 0, 0];
      for (let i = 0; i < 4; i++) {
        for (let j = 0; j < 4; j++) {
          const point = points[i * 4 + j];
          for (let c = 0; c < 3; c++) {
            p[c] += steps[u].value[i] * steps[v].value[j] * point[c];
            along[c] += steps[u].value[i] * steps[v].slope[j] * point[c];
            across[c] += steps[u].slope[i] * steps[v].value[j] * point[c];
          }
        }
      }
      let n = [
        along[1] * across[2] - along[2] * across[1],
        along[2] * across[0] - along[0] * across[2],
        along[0] * across[1] - along[1] * across[0],
      ];
      if (u === 0 && straightNormal) n = [0, straightNormal, 0];
      const length = Math.hypot(...n);
      positions.push(p);
      normals.push(n.map((c) => c / length));
    }
  }
  return { positions, normals };
}

// A quarter turned about the vertical axis, `quarters` times.
function turned([x, y, z], quarters) {
  return [[x, y, z], [z, y, -x], [-x, y, -z], [-z, y, x]][quarters];
}

/** { positions, normals, indices }: Float32Arrays of x, y, z a vertex and a Uint16Array of triangles. */
export function teapot(size = 1) {
  const positions = [];
  const normals = [];
  const copies = [];
  PATCHES.forEach((patch, index) => {
    const points = patch.map((k) => {
      const [x, y, z] = CONTROL_POINTS[k];
      return [(x * size) / 2, ((z - CENTRE_HEIGHT) * size) / 2, (-y * size) / 2];
    });
    const straight = index === TOP_OF_LID ? 1 : index === CENTRE_OF_BOTTOM ? -1 : 0;
    const grid = evaluate(points, straight);
    if (index < TURNED_PATCHES) {
      for (let q = 0; q < 4; q++) {
        copies.push({ positions: grid.positions.map((p) => turned(p, q)), normals: grid.normals.map((n) => turned(n, q)) });
      }
    } else {
      copies.push(grid);
      // Mirrored across z = 0, its rows in reverse so that its triangles keep their winding.
      const mirror = (list) => Array.from({ length: GRID * GRID }, (_, k) => {
        const [x, y, z] = list[(GRID - 1 - Math.floor(k / GRID)) * GRID + (k % GRID)];
        return [x, y, -z];
      });
      copies.push({ positions: mirror(grid.positions), normals: mirror(grid.normals) });
    }
  });
  const indices = [];
  copies.forEach((copy, c) => {
    positions.push(...copy.positions.flat());
    normals.push(...copy.normals.flat());
    const first = c * GRID * GRID;
    for (let r = 0; r < GRID - 1; r++) {
      for (let k = 0; k < GRID - 1; k++) {
        const a = first + r * GRID + k;
        const b = a + GRID;
        indices.push(a, b, b + 1, a, b + 1, a + 1);
      }
    }
  });
  return { positions: new Float32Array(positions), normals: new Float32Array(normals), indices: new Uint16Array(indices) };
}
