import { describe, expect, test } from 'vitest';
import { nextBcId, nextRegionId } from '../model/ids';
import { EdgeFinder, findEdgeInRegions, matchRegionEdge, parseThmx, readThmx, ThmxError } from './thmx-import';
import { parseXml } from './thmx-xml';
import { categoryByName, materialColorByName, meshLevelToRefinement, parseThmxColor, slugify } from './thmx-values';

const square = (x: number, y: number, size: number): string =>
  [
    [x, y],
    [x + size, y],
    [x + size, y + size],
    [x, y + size],
  ]
    .map(([px, py], i) => `<Point index="${i}" x="${px}" y="${py}"/>`)
    .join('');

/** A THERM document around the given body. */
const thmx = (body: string, units = 'SI'): string =>
  `<?xml version="1.0"?>\n<THERM-XML xmlns="http://windows.lbl.gov"><Units>${units}</Units>${body}</THERM-XML>`;

const polygon = (id: number, material: string, points: string): string =>
  `<Polygons><Polygon ID="${id}" Material="${material}">${points}</Polygon></Polygons>`;

describe('value rules', () => {
  test.each([
    ['Wood (pine)', 'wood_pine'],
    ['  Aluminium 6063-T5 ', 'aluminium_6063_t5'],
    ['__x__', 'x'],
  ])('slugify(%j) is %j', (name, slug) => expect(slugify(name)).toBe(slug));

  test.each([
    ['Fiberglass batt', 'insulation', '#FFD700'],
    ['Float glass', 'glazing', '#88CCEE'],
    ['Frame cavity', 'gas', '#D0E8FF'],
    ['Mineral insulation', 'insulation', '#FFD700'],
    ['Oak', 'solid', '#999999'],
  ])('%s is %s, drawn %s', (name, category, color) => {
    expect(categoryByName(name)).toBe(category);
    expect(materialColorByName(name)).toBe(color);
  });

  test.each([
    ['0xA4d8FF', '#A4D8FF'],
    ['#00ff00', '#00FF00'],
    ['blue', undefined],
    ['0xABCDEF0', undefined],
  ])('colour %s reads as %s', (text, color) => expect(parseThmxColor(text)).toBe(color));

  test.each([
    [6, 3],
    [7, 4],
    [9, 5],
    [1, 1],
    [40, 5],
  ])('mesh level %i is refinement %i', (level, refinement) => expect(meshLevelToRefinement(level)).toBe(refinement));
});

describe('readThmx', () => {
  test('reads a small model with units, mesh level, materials, conditions and segments', () => {
    const text = thmx(
      `<MeshControl MeshLevel="6"/>
      <Materials>
        <Material Name="Pine" Type="0" Conductivity="0.14 W/mK" EmissivityFront="0.8" EmissivityBack="0.9" RGBColor="0xA4D8FF"/>
        <Material Name="Pine" Conductivity="9"/>
        <Material Name="Argon fill" Type="1" Conductivity="0.016" EmissivityIn="0.5" EmissivityOut="0.7" RGBColor="teal"/>
      </Materials>
      <BoundaryConditions>
        <BoundaryCondition Name="Interior 21C" Type="1" H="7.7" Temperature="21"><Ei>0.84</Ei></BoundaryCondition>
        <BoundaryCondition Name="NFRC Exterior" Type="1" H="26" Temperature="-18" Ei="0"/>
        <BoundaryCondition Name="Cold side" Type="1" H="25" Temperature="5"/>
      </BoundaryConditions>
      <Polygons>
        <Polygon ID="1" Material="Pine">${square(0, 0, 10)}</Polygon>
        <Polygon ID="2" Material="Argon fill">${square(10, 0, 10)}</Polygon>
        <Polygon ID="3" Material="Mystery">${square(20, 0, 10)}</Polygon>
      </Polygons>
      <Boundaries>
        <BCPolygon BC="Interior 21C" PolygonID="1" Emissivity="-1"><Point x="0" y="10.09"/><Point x="5" y="5"/><Point x="0.05" y="0"/></BCPolygon>
        <BCPolygon BC="NFRC Exterior" PolygonID="2" Emissivity="0.6"><Point x="20" y="0"/><Point x="20" y="10"/></BCPolygon>
        <BCPolygon BC="Nobody"><Point x="0" y="0"/><Point x="10" y="0"/></BCPolygon>
        <BCPolygon BC="Cold side" PolygonID="1"><Point x="3" y="3"/><Point x="4" y="4"/></BCPolygon>
      </Boundaries>`,
    );
    const { project, droppedSegments, undefinedMaterials } = readThmx(text);
    expect(project.units).toBe('mm');
    expect(project.meshSettings.refinementLevel).toBe(3);
    expect(project.materials).toEqual([
      {
        id: 'pine',
        name: 'Pine',
        conductivity: 0.14,
        emissivity: (0.8 + 0.9) / 2,
        category: 'solid',
        color: '#A4D8FF',
      },
      { id: 'argon_fill', name: 'Argon fill', conductivity: 0.016, emissivity: 0.6, category: 'gas', color: '#C0D0FF' },
      { id: 'mystery', name: 'Mystery', conductivity: 1, emissivity: 0.9, category: 'solid', color: '#999999' },
    ]);
    expect(undefinedMaterials).toEqual(['Mystery']);
    expect(project.regions.map((r) => [r.name, r.materialId, r.layerId, r.vertices.length])).toEqual([
      ['Pine', 'pine', 'layer-1', 4],
      ['Argon fill', 'argon_fill', 'layer-1', 4],
      ['Mystery', 'mystery', 'layer-1', 4],
    ]);
    const [r1, r2] = project.regions.map((r) => r.id);
    const summary = project.boundaryConditions.map((c) => ({
      name: c.name,
      type: c.type,
      tag: c.tag,
      emissivity: c.emissivity,
      edges: c.edges,
    }));
    expect(summary).toEqual([
      // Ends only count: the middle point is not used; 0.09 mm is within the tolerance.
      {
        name: 'Interior 21C',
        type: 'convective',
        tag: 'interior',
        emissivity: 0.84,
        edges: [{ regionId: r1, edgeIndex: 3 }],
      },
      // PolygonID 2 has no such edge: the first region in order that has it wins (the shared edge of 2 and 3).
      {
        name: 'NFRC Exterior',
        type: 'convective',
        tag: 'exterior',
        emissivity: 0.6,
        edges: [{ regionId: r2, edgeIndex: 1 }],
      },
      { name: 'Cold side', type: 'convective', tag: '', emissivity: 0.9, edges: [] },
    ]);
    // Each left-out segment with its own reason: a condition the file lacks is no unmatched edge.
    expect(droppedSegments).toEqual([
      { reason: 'unknown-condition', condition: 'Nobody' },
      { reason: 'no-matching-edge', condition: 'Cold side' },
    ]);
  });

  test('inches scale coordinates unless a polygon says mm', () => {
    const text = thmx(
      `<Polygons><Polygon Material="A">${square(0, 0, 1)}</Polygon><Polygon units="mm" Material="B">${square(0, 0, 1)}</Polygon></Polygons>`,
      'inches',
    );
    const project = parseThmx(text);
    expect(project.units).toBe('inches');
    expect(project.regions[0]?.vertices[2]).toEqual({ x: 25.4, y: 25.4 });
    expect(project.regions[1]?.vertices[2]).toEqual({ x: 1, y: 1 });
    expect(project.meshSettings.refinementLevel).toBe(3);
  });

  test.each([
    // [attributes, expected type, expected tag]
    [
      'Name="Adiabatic" Type="0" FluxFlag="1" HeatFLux="0" ConvectionFlag="0" ConstantTemperatureFlag="0"',
      'adiabatic',
      'adiabatic',
    ],
    ['Name="Plate" Type="2" ConstantTemperatureFlag="1" Temperature="40"', 'fixed_temp', ''],
    ['Name="Room" Type="2" ConvectionFlag="1" H="8" Temperature="20"', 'convective', 'interior'],
    ['Name="Outside air" Type="1" H="25" Temperature="0"', 'convective', 'exterior'],
    ['Name="Mystery" Type="7"', 'adiabatic', 'adiabatic'],
    ['Name="Symmetry adiabatic" H="8" Temperature="20"', 'adiabatic', 'adiabatic'],
    ['Name="warm" H="8" Temperature="20"', 'convective', 'interior'],
    ['Name="still" H="8" Temperature="0"', 'convective', 'exterior'],
    ['Name="none"', 'adiabatic', 'adiabatic'],
    ['Name="internal wall" Type="1" H="8" Temperature="5"', 'convective', 'interior'],
    ['Name="Radiant" Type="2" KorvelType="combined" H="8"', 'combined', ''],
  ])('condition %s is %s, tagged %j', (attributes, type, tag) => {
    const project = parseThmx(
      thmx(
        `${polygon(1, 'A', square(0, 0, 5))}<BoundaryConditions><BoundaryCondition ${attributes}/></BoundaryConditions>`,
      ),
    );
    expect(project.boundaryConditions.map((c) => [c.type, c.tag])).toEqual([[type, tag]]);
  });

  test.each([
    ['flagged as a flux', 'Type="0" FluxFlag="1" HeatFLux="30" Temperature="5"', 30],
    ['given only a flux', 'HeatFlux="-12.5"', -12.5],
  ])(
    'a heat-flux condition %s is no condition of the project: its segments stay unassigned, named with the flux',
    (_, attributes, flux) => {
      // A 100 mm slab: the flux on the bottom, a film on the top.
      const { project, droppedSegments } = readThmx(
        thmx(
          `${polygon(1, 'A', square(0, 0, 100))}
        <BoundaryConditions>
          <BoundaryCondition Name="Heater" ${attributes}/>
          <BoundaryCondition Name="Outside" Type="1" H="25" Temperature="0"/>
        </BoundaryConditions>
        <Boundaries>
          <BCPolygon BC="Heater" PolygonID="1"><Point x="0" y="0"/><Point x="100" y="0"/></BCPolygon>
          <BCPolygon BC="Outside" PolygonID="1"><Point x="100" y="100"/><Point x="0" y="100"/></BCPolygon>
        </Boundaries>`,
        ),
      );
      expect(project.boundaryConditions.map((c) => [c.name, c.type, c.edges.length])).toEqual([
        ['Outside', 'convective', 1],
      ]);
      expect(droppedSegments).toEqual([{ reason: 'heat-flux', condition: 'Heater', flux }]);
    },
  );

  test('material ids stay unique where two names share a slug', () => {
    const project = parseThmx(
      thmx(
        `<Materials><Material Name="Wood (pine)" Conductivity="0.13"/><Material Name="Wood pine" Conductivity="0.2"/></Materials>
        <Polygons><Polygon Material="Wood (pine)">${square(0, 0, 1)}</Polygon><Polygon Material="Wood pine">${square(1, 0, 1)}</Polygon></Polygons>`,
      ),
    );
    expect(project.materials.map((m) => m.id)).toEqual(['wood_pine', 'wood_pine_2']);
    expect(project.regions.map((r) => r.materialId)).toEqual(['wood_pine', 'wood_pine_2']);
  });

  test('a polygon without a material and one with two points', () => {
    const project = parseThmx(
      thmx(
        `<Polygons><Polygon><Point x="0" y="0"/><Point x="1" y="0"/></Polygon><Polygon>${square(0, 0, 1)}</Polygon></Polygons>`,
      ),
    );
    expect(project.regions.map((r) => [r.name, r.materialId])).toEqual([['Region 2', 'region_2']]);
    expect(project.materials).toEqual([]);
  });

  test('a later polygon with the same ID takes the segments naming it', () => {
    const project = parseThmx(
      thmx(
        `<Polygons><Polygon ID="1" Material="A">${square(0, 0, 1)}</Polygon><Polygon ID="1" Material="B">${square(5, 0, 1)}</Polygon></Polygons>
        <BoundaryConditions><BoundaryCondition Name="X" Type="1"/></BoundaryConditions>
        <Boundaries><BCPolygon BC="X" PolygonID="1"><Point x="6" y="0"/><Point x="5" y="0"/></BCPolygon></Boundaries>`,
      ),
    );
    expect(project.boundaryConditions[0]?.edges).toEqual([{ regionId: project.regions[1]?.id, edgeIndex: 0 }]);
  });

  test('ids are drawn from the page-wide counters, which only move up', () => {
    const before = Number(nextRegionId().slice(1));
    const bcBefore = Number(nextBcId().slice(2));
    const project = parseThmx(
      thmx(`${polygon(1, 'A', square(0, 0, 1))}<BoundaryConditions><BoundaryCondition Name="X"/></BoundaryConditions>`),
    );
    expect(project.regions[0]?.id).toBe(`r${before + 1}`);
    expect(project.boundaryConditions[0]?.id).toBe(`bc${bcBefore + 1}`);
    expect(nextRegionId()).toBe(`r${before + 2}`);
    // A refused file draws nothing.
    expect(() => parseThmx(thmx(''))).toThrow(ThmxError);
    expect(nextRegionId()).toBe(`r${before + 3}`);
  });
});

describe('files that are no THERM model are refused with the fault named', () => {
  const good = thmx(polygon(1, 'A', square(0, 0, 1)));
  test.each([
    ['empty', '', /empty/],
    ['blank', '  \n ', /empty/],
    ['truncated', good.slice(0, good.length - 20), /not valid XML: .*not closed/],
    ['not XML', '{"regions": []}', /not valid XML: text before the root element/],
    ['another kind of XML', '<svg><rect/></svg>', /not a THERM model: its root element is <svg>/],
    ['mismatched tags', thmx('<Polygons></Polygon>'), /not valid XML: "Polygons" is closed by "Polygon" \(line 2\)/],
    ['unquoted attribute', thmx('<Polygon ID=1/>'), /not quoted/],
    ['unknown entity', thmx('<Title>&nbsp;</Title>'), /entity "&nbsp;" is not defined/],
    ['control character', thmx('<Title>\u0001</Title>'), /control character/],
    ['duplicate attribute', thmx('<Polygon ID="1" ID="2"/>'), /given twice/],
    ['two roots', `${good}<THERM-XML/>`, /second root element/],
    ['no polygon', thmx('<Materials><Material Name="A"/></Materials>'), /no polygon/],
    [
      'wrong types everywhere',
      thmx('<Polygons><Polygon><Point x="a" y="b"/><Point x="c"/></Polygon></Polygons>'),
      /no polygon/,
    ],
    [
      'a point of 1e308 inches, beyond the numbers in millimetres',
      thmx(`<Polygons><Polygon ID="7" Material="A" units="inches">${square(1e308, 0, 1)}</Polygon></Polygons>`),
      /^Polygon 7 has a point that is too far out to be held in millimetres\.$/,
    ],
    ['nested too deep', `<THERM-XML>${'<a>'.repeat(300)}${'</a>'.repeat(300)}</THERM-XML>`, /nested deeper/],
    ['huge', { length: 70 * 1024 * 1024, trim: () => 'x' } as unknown as string, /too large/],
  ])('%s', (_label, text, message) => {
    expect(() => readThmx(text)).toThrow(ThmxError);
    expect(() => readThmx(text)).toThrow(message);
  });
});

describe('edge matching', () => {
  const regions = [
    {
      id: 'a',
      vertices: [
        { x: 0, y: 0 },
        { x: 10, y: 0 },
        { x: 10, y: 10 },
        { x: 0, y: 10 },
      ],
    },
    {
      id: 'b',
      vertices: [
        { x: 10, y: 0 },
        { x: 20, y: 0 },
        { x: 20, y: 10 },
        { x: 10, y: 10 },
      ],
    },
  ];
  test.each([
    [
      { x: 10, y: 10 },
      { x: 0, y: 10.09 },
      { regionId: 'a', edgeIndex: 2 },
    ],
    [
      { x: 10, y: 0 },
      { x: 10, y: 10 },
      { regionId: 'a', edgeIndex: 1 },
    ],
    [
      { x: 20, y: 10 },
      { x: 20, y: 0 },
      { regionId: 'b', edgeIndex: 1 },
    ],
    [{ x: 0, y: 0 }, { x: 0, y: 10.11 }, null],
    [{ x: 0, y: 0 }, { x: 10, y: 10 }, null],
  ])('%j to %j', (a, b, expected) => {
    expect(new EdgeFinder(regions).find(a, b)).toEqual(expected);
    expect(findEdgeInRegions(regions, a, b)).toEqual(expected);
  });

  test('a single region: the first matching edge in order', () => {
    expect(matchRegionEdge(regions[0]!, { x: 0, y: 10 }, { x: 0, y: 0 })).toBe(3);
  });
});

describe('the XML reader', () => {
  test('attributes, entities, character references, comments and CDATA', () => {
    const root = parseXml(
      `<?xml version="1.0"?><!DOCTYPE r [<!ELEMENT r ANY>]><!-- c --><r a='1 &amp; 2' b="x&#10;y&#x41;">t<![CDATA[<raw>]]><c:k/></r>`,
    );
    expect(root.attributes.get('a')).toBe('1 & 2');
    expect(root.attributes.get('b')).toBe('x\nyA');
    expect(root.text).toBe('t<raw>');
    expect(root.children.map((c) => [c.name, c.localName])).toEqual([['c:k', 'k']]);
  });
});
